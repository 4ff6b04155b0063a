/*
 * Turns text, keys and mouse gestures into events pushed to the headless backend, then pumps the
 * message loop so that the program reacts to them. The queue_ methods push and return; their plain
 * counterparts push and then call run_until_idle. Reading the screen draws it afresh first, so it
 * shows the state left by the last run.
 */
#include "support/test_user.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/display/glyphs.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/test_seams.h"
#include "platform/user/windows.h"

namespace zirt::testing {
namespace {

using zirt::display::KeyEvent;
using zirt::display::MouseAction;
using zirt::display::MouseButton;
using zirt::display::MouseEvent;

// A bound on one run, so that a program that never goes idle fails the test instead of hanging it.
constexpr int MAX_MESSAGES_PER_RUN = 200000;

// Letters of either case share the key code of the capital: 'a' (97) gives 65, as 'A' does. Digits
// and the space are their own codes.
int virtual_key_of(unsigned char byte) {
    if (byte >= 'a' && byte <= 'z') {
        return byte - 'a' + 'A';
    }
    if ((byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == ' ') {
        return byte;
    }
    switch (byte) {
        case '\r':
            return VK_RETURN;
        case '\t':
            return VK_TAB;
        case '\b':
            return VK_BACK;
        case 0x1B:
            return VK_ESCAPE;
        default:
            return VK_PACKET;  // typed text without a key of its own, as the terminal gives it
    }
}

}  // namespace

TestUser::TestUser(zirt::display::CellSize screen) : backend_(screen) {
    zirt::display::set_backend(&backend_);
}

// The window system is reset while the backend is still installed, and the global pointer is
// cleared before backend_ itself is destroyed, so it is not left dangling.
TestUser::~TestUser() {
    zirt::platform::reset_window_system();
    zirt::display::set_backend(nullptr);
}

// The program runs after each glyph, so a key that moves the focus or opens a window takes effect
// before the next one is queued.
void TestUser::type(const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t length = zirt::display::decode_glyph(rest).length;
        queue_type(std::string(rest.substr(0, length)));
        rest.remove_prefix(length);
        run_until_idle();
    }
}

void TestUser::press(int virtualKey, std::uint8_t modifiers, bool extended) {
    queue_press(virtualKey, modifiers, extended);
    run_until_idle();
}

void TestUser::click_cell(int column, int row, std::uint8_t modifiers) {
    queue_click_cell(column, row, modifiers);
    run_until_idle();
}

void TestUser::click(HWND hwnd) {
    queue_click(hwnd);
    run_until_idle();
}

void TestUser::drag_cells(int fromColumn, int fromRow, int toColumn, int toRow) {
    queue_drag_cells(fromColumn, fromRow, toColumn, toRow);
    run_until_idle();
}

void TestUser::queue_type(const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t length = zirt::display::decode_glyph(rest).length;
        KeyEvent key;
        auto first = static_cast<unsigned char>(rest.front());
        // A glyph of several bytes has no key of its own: for a two-byte UTF-8 letter, one
        // VK_PACKET event carries both bytes in its text.
        key.virtualKey = length == 1 ? virtual_key_of(first) : VK_PACKET;
        // The key code does not tell 'A' from 'a', so the shift state does. Other shifted
        // characters, such as '!', get no modifier.
        if (first >= 'A' && first <= 'Z') {
            key.modifiers = zirt::display::MOD_SHIFT;
        }
        key.text = std::string(rest.substr(0, length));
        rest.remove_prefix(length);
        backend_.push_key(key);
    }
}

void TestUser::queue_press(int virtualKey, std::uint8_t modifiers, bool extended) {
    KeyEvent key;
    key.virtualKey = virtualKey;
    key.modifiers = modifiers;
    key.extended = extended;
    backend_.push_key(key);
}

void TestUser::queue_click_cell(int column, int row, std::uint8_t modifiers) {
    backend_.push_mouse({MouseAction::Press, MouseButton::Left, column, row, modifiers});
    backend_.push_mouse({MouseAction::Release, MouseButton::Left, column, row, modifiers});
}

void TestUser::queue_click(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // The client area starts at (0, 0), so half of right and bottom is its centre. A centre at
    // screen pixel (100, 40) falls in column 100 / 9 = 11 and row 40 / 16 = 2.
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(hwnd, &centre);
    queue_click_cell(static_cast<int>(centre.x / 9), static_cast<int>(centre.y / 16));
}

// One move jumps straight to the end cell; no event is pushed for the cells between.
void TestUser::queue_drag_cells(int fromColumn, int fromRow, int toColumn, int toRow) {
    backend_.push_mouse({MouseAction::Press, MouseButton::Left, fromColumn, fromRow, 0});
    backend_.push_mouse({MouseAction::Move, MouseButton::Left, toColumn, toRow, 0});
    backend_.push_mouse({MouseAction::Release, MouseButton::Left, toColumn, toRow, 0});
}

void TestUser::wheel(int column, int row, bool up) {
    backend_.push_mouse(
        {up ? MouseAction::WheelUp : MouseAction::WheelDown, MouseButton::None, column, row, 0});
    run_until_idle();
}

void TestUser::paste(const std::string& text) {
    zirt::display::InputEvent event;
    event.kind = zirt::display::InputKind::Paste;
    event.pasted = text;
    backend_.push(event);
    run_until_idle();
}

// Idle means nothing waits even after a look at the sockets, which the loop itself makes only
// every so often.
int TestUser::run_until_idle() {
    // Counts over all rounds, so input found by look_for_input_now falls under the same limit.
    int dispatched = 0;
    MSG msg{};
    do {
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            // PeekMessage has taken WM_QUIT off the queue, so it is posted again, with its exit
            // code, for an outer loop to find.
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return dispatched;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            if (++dispatched >= MAX_MESSAGES_PER_RUN) {
                ADD_FAILURE() << "the program never went idle";
                return dispatched;
            }
        }
    } while (zirt::platform::look_for_input_now());
    return dispatched;
}

std::string TestUser::screen() {
    return zirt::platform::draw_screen_now().text();
}

std::string TestUser::screen_row(int row) {
    return zirt::platform::draw_screen_now().row_text(row);
}

HWND TestUser::focus() const {
    return GetFocus();
}

// Looks at direct children only, from the top of the z-order down, and compares names with case.
HWND child_of_class(HWND parent, const char* className) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != 0;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // GetClassName cuts a name to 31 characters here, so a longer class name cannot match.
        char name[32] = {};
        GetClassName(child, name, sizeof name);
        if (std::strcmp(name, className) == 0) {
            return child;
        }
    }
    return 0;
}

}  // namespace zirt::testing
