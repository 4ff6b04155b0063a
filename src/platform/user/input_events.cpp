// Turning the backend's input into messages: keys for the focus window, mouse events for the
// window under the pointer (or the capture), key state, and the characters TranslateMessage makes.
#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "platform/display/backend.h"
#include "platform/kernel/tick_clock.h"
#include "platform/user/clipboard_store.h"
#include "platform/user/drop_target.h"
#include "platform/user/input.h"
#include "platform/user/mdi_internal.h"
#include "platform/user/menu_internal.h"
#include "platform/user/message_queue.h"
#include "platform/user/queue_internal.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_mover.h"

namespace zirt::platform::user {
namespace {

using display::InputEvent;
using display::InputKind;
using display::KeyEvent;
using display::MouseAction;
using display::MouseButton;

// In milliseconds, compared with differences of GetTickCount; exactly 500 still counts as a double
// click.
constexpr DWORD DOUBLE_CLICK_TIME = 500;

// An event, or the key-up the layer makes after a key event.
struct Pending {
    InputEvent event;
    bool keyUp = false;
};

struct InputState {
    std::deque<Pending> pending;
    // Filled by the backend and emptied again on each collection; kept here for its capacity.
    std::vector<InputEvent> scratch;
    // The typed text of recent key-downs, found again by TranslateMessage through the scan-code
    // field of lParam (bits 16..23), which the terminal leaves free.
    std::array<std::string, 256> typed;
    // Wraps from 255 to 0 by its type, so it always fits `typed`; a slot is overwritten once 256
    // further key-downs have been taken.
    unsigned char nextSlot = 0;
    // The modifiers of the last key or mouse message taken, not of the newest event waiting; wheel
    // messages leave them alone.
    std::uint8_t modifiers = 0;
    // The key whose key-down was taken last, 0 once its key-up is taken.
    int keyDown = 0;
    HWND capture = 0;
    // In screen pixels. Key messages carry it as their pointer position.
    POINT lastPoint{};
    DWORD lastClickTime = 0;
    POINT lastClick{-1, -1};
    HWND lastClickWindow = 0;
};

// Inlined: the busy loop's empty PeekMessage reads it several times.
[[gnu::always_inline]] inline InputState& state() {
    static InputState instance;
    return instance;
}

// The character a key types when the backend did not say (tests that inject bare keys).
std::string implied_text(const KeyEvent& key) {
    bool ctrl = key.modifiers & display::MOD_CTRL;
    bool shift = key.modifiers & display::MOD_SHIFT;
    int vk = key.virtualKey;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl wins over Shift: Ctrl+C gives 0x43 - 0x41 + 1 = 3, Shift+C gives 'C', and C alone
        // gives 'c'.
        char letter = static_cast<char>(ctrl ? vk - 'A' + 1 : shift ? vk : vk - 'A' + 'a');
        return std::string(1, letter);
    }
    if (ctrl) {
        return {};
    }
    // The codes of these keys equal their ASCII characters. Shift is not looked at, since shifted
    // digits depend on the layout.
    if ((vk >= '0' && vk <= '9') || vk == VK_SPACE) {
        return std::string(1, static_cast<char>(vk));
    }
    switch (vk) {
        case VK_RETURN:
            return "\r";
        case VK_BACK:
            return "\b";
        case VK_TAB:
            return "\t";
        case VK_ESCAPE:
            return "\x1b";
        default:
            return {};
    }
}

bool alt_down(std::uint8_t modifiers) {
    return (modifiers & display::MOD_ALT) != 0;
}

// Keys go to the focus; with no focus, to the active window as system keys, as on the original.
bool make_key_message(const Pending& pending, MSG* msg, bool remove) {
    InputState& s = state();
    const KeyEvent& key = pending.event.key;
    HWND focus = GetFocus();
    HWND target = focus != 0 ? focus : GetActiveWindow();
    // Without a window to take it the key makes no message, and take_input_message then drops the
    // event.
    if (target == 0 || !is_effectively_enabled(target)) {
        return false;
    }
    bool system = alt_down(key.modifiers) || key.virtualKey == VK_F10 || focus == 0;
    UINT message =
        pending.keyUp ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    // The repeat count in the low word: each event stands for one press.
    LPARAM lParam = 1;
    if (key.extended) {
        lParam |= KF_EXTENDED_BIT;
    }
    if (alt_down(key.modifiers)) {
        lParam |= KF_ALTDOWN_BIT;
    }
    if (pending.keyUp) {
        // Bit 30 says that the key was down before, which holds for every key-up.
        lParam |= KF_UP_BIT | (LPARAM{1} << 30);
    } else {
        // A peek shows the slot the key would get but stores nothing, so the same event taken next
        // carries the same number. Slot 5 puts 0x50000 into lParam.
        unsigned char slot = s.nextSlot;
        lParam |= static_cast<LPARAM>(slot) << 16;
        if (remove) {
            s.typed[slot] = key.text.empty() ? implied_text(key) : key.text;
            ++s.nextSlot;
        }
    }
    *msg = {target, message,        static_cast<WPARAM>(key.virtualKey),
            lParam, GetTickCount(), s.lastPoint};
    // Key state follows the messages taken, so GetAsyncKeyState agrees with the key being handled
    // even when later input is already waiting.
    if (remove) {
        s.modifiers = key.modifiers;
        s.keyDown = pending.keyUp ? 0 : key.virtualKey;
    }
    return true;
}

// Descends to the innermost shown child under the point. A point on the frame, or on a minimized
// window, belongs to the window itself. Disabled children are found too, so a click on one is not
// passed on to its parent.
HWND child_at(HWND parent, POINT screen) {
    Window* window = find_window(parent);
    if (window == nullptr || window->show == ShowState::Minimized) {
        return parent;
    }
    display::CellRect client = client_cells(parent);
    int column = static_cast<int>(screen.x / CELL_WIDTH);
    int row = static_cast<int>(screen.y / CELL_HEIGHT);
    if (!client.contains(column, row)) {
        return parent;
    }
    // Backwards, so that where siblings overlap the later one in the list wins.
    for (auto at = window->children.rbegin(); at != window->children.rend(); ++at) {
        if (is_shown(*at) && window_cells(*at).contains(column, row)) {
            return child_at(*at, screen);
        }
    }
    return parent;
}

HWND window_at(POINT screen) {
    int column = static_cast<int>(screen.x / CELL_WIDTH);
    int row = static_cast<int>(screen.y / CELL_HEIGHT);
    const std::vector<HWND>& windows = top_level_windows();
    // The same order for top-level windows: the last in the list is tried first.
    for (auto at = windows.rbegin(); at != windows.rend(); ++at) {
        if (is_shown(*at) && window_cells(*at).contains(column, row)) {
            return child_at(*at, screen);
        }
    }
    return 0;
}

UINT mouse_message(const display::MouseEvent& mouse, HWND target, POINT screen) {
    InputState& s = state();
    switch (mouse.action) {
        case MouseAction::Press: {
            if (mouse.button == MouseButton::Right) {
                return WM_RBUTTONDOWN;
            }
            if (mouse.button == MouseButton::Middle) {
                return WM_MBUTTONDOWN;
            }
            Window* window = find_window(target);
            // A double click needs a class that asked for it, the same window and the same cell as
            // the last press, and at most DOUBLE_CLICK_TIME between them. Points are cell centres,
            // so equal points mean equal cells.
            bool doubleClick = window != nullptr &&
                               (window->windowClass->info.style & CS_DBLCLKS) &&
                               target == s.lastClickWindow &&
                               GetTickCount() - s.lastClickTime <= DOUBLE_CLICK_TIME &&
                               screen.x == s.lastClick.x && screen.y == s.lastClick.y;
            return doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        }
        case MouseAction::Release:
            return mouse.button == MouseButton::Right    ? WM_RBUTTONUP
                   : mouse.button == MouseButton::Middle ? WM_MBUTTONUP
                                                         : WM_LBUTTONUP;
        case MouseAction::Move:
            return WM_MOUSEMOVE;
        // Both wheel directions give one message; make_mouse_message tells them apart by the
        // action.
        default:
            return WM_MOUSEWHEEL;
    }
}

WPARAM mouse_keys(const display::MouseEvent& mouse) {
    WPARAM keys = 0;
    if (mouse.modifiers & display::MOD_SHIFT) {
        keys |= MK_SHIFT;
    }
    if (mouse.modifiers & display::MOD_CTRL) {
        keys |= MK_CONTROL;
    }
    if (mouse.action == MouseAction::Press || mouse.button == MouseButton::Left) {
        keys |= mouse.button == MouseButton::Right    ? MK_RBUTTON
                : mouse.button == MouseButton::Middle ? MK_MBUTTON
                                                      : MK_LBUTTON;
    }
    return keys;
}

// The pointer's cell centre, in screen pixels.
POINT cell_centre(const display::MouseEvent& mouse) {
    // Column 3, row 2 gives x = 3 * 9 + 4 = 31 and y = 2 * 16 + 8 = 40; dividing by the cell size
    // leads back to 3 and 2.
    return {mouse.column * CELL_WIDTH + CELL_WIDTH / 2, mouse.row * CELL_HEIGHT + CELL_HEIGHT / 2};
}

// Builds the message for one mouse event, or returns false when no window takes it. Only with
// `remove` set does it record the press, activate windows or update the key state, so a peek can
// be repeated without effect on them.
bool make_mouse_message(const display::MouseEvent& mouse, MSG* msg, bool remove) {
    InputState& s = state();
    POINT screen = cell_centre(mouse);
    // A capture whose window is gone is passed over, and the pointer decides again.
    HWND target = s.capture != 0 && IsWindow(s.capture) ? s.capture : window_at(screen);
    if (target == 0 || !is_effectively_enabled(target)) {
        return false;
    }
    // Chosen before the press is recorded below; otherwise each press would be compared with
    // itself and look like a double click.
    UINT message = mouse_message(mouse, target, screen);
    // The wheel is finished here: it carries screen coordinates, takes no part in activation and
    // leaves lastPoint as it was.
    if (message == WM_MOUSEWHEEL) {
        auto delta = static_cast<WPARAM>(
            static_cast<std::int16_t>(mouse.action == MouseAction::WheelUp ? 120 : -120));
        *msg = {
            target,         message,
            delta,          MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)),
            GetTickCount(), screen};
        return true;
    }
    // Measured from the client area as drawn, in whole cells: a window whose edges fall inside
    // cells (a dialog's controls, placed in dialog units) gets the clicks of the cells it shows.
    display::CellRect client = client_cells(target);
    // May be negative while the mouse is captured: with client.left 5 and column 4, x is -1 * 9 +
    // 4 = -5, which travels as 0xFFFB in the low word of lParam.
    POINT local{(mouse.column - client.left) * CELL_WIDTH + CELL_WIDTH / 2,
                (mouse.row - client.top) * CELL_HEIGHT + CELL_HEIGHT / 2};
    bool inClient = client.contains(mouse.column, mouse.row);
    if (remove && mouse.action == MouseAction::Press) {
        s.lastClickWindow = target;
        s.lastClickTime = GetTickCount();
        s.lastClick = screen;
        HWND topLevel = target;
        // Climbs only through WS_CHILD windows, so that a popup with an owner is itself activated
        // and not its owner.
        while (GetParent(topLevel) != 0 && (live_window(topLevel).style & WS_CHILD)) {
            topLevel = GetParent(topLevel);
        }
        if (GetActiveWindow() != topLevel) {
            // Sends WM_ACTIVATE at once, so window procedures run before the press itself is
            // delivered.
            SetActiveWindow(topLevel);
        }
        activate_mdi_child_of(target);
    }
    if (remove) {
        s.lastPoint = screen;
        s.modifiers = mouse.modifiers;
    }
    // The capturing window is exempt: it gets client messages wherever the pointer is, as a drag
    // out of its client area needs.
    if (!inClient && target != s.capture) {
        // A press on the menu bar opens it, on the caption starts a move, on a sizing edge a
        // resize (DefWindowProc); the rest of the frame takes none. An icon is all caption.
        WPARAM hit = message != WM_LBUTTONDOWN                      ? 0
                     : on_menu_bar(target, mouse.column, mouse.row) ? HTMENU
                     : IsIconic(target)                             ? HTCAPTION
                                        : frame_hit_test(target, mouse.column, mouse.row);
        // The event ends here without a message, though a taking call has already recorded its
        // point and modifiers.
        if (hit == 0) {
            return false;
        }
        *msg = {target,
                WM_NCLBUTTONDOWN,
                hit,
                MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)),
                GetTickCount(),
                screen};
        return true;
    }
    *msg = {target,
            message,
            mouse_keys(mouse),
            MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y)),
            GetTickCount(),
            screen};
    return true;
}

// The screen's size is read back through the system metrics.
void apply_resize() {
    // Goes through a copy, so that the list itself may change while windows are refitted.
    for (HWND hwnd : std::vector<HWND>(top_level_windows())) {
        fit_into_area(hwnd);
    }
    request_redraw();
}

void apply_drop(display::DropEvent& drop) {
    HWND target = drop_target(drop.column, drop.row);
    // A drop with no accepting window, or with no paths, is discarded.
    if (target != 0 && !drop.paths.empty()) {
        shell::deliver_dropped_files(target, std::move(drop.paths));
    }
}

void apply_paste(const std::string& text) {
    // Stored first, because WM_PASTE carries no text and the window finds it in the clipboard.
    // Without a focus the text is still stored.
    store_clipboard_text(text, ClipboardSource::Terminal);
    if (HWND focus = GetFocus()) {
        SendMessage(focus, WM_PASTE, 0, 0);
    }
}

void carry_out(display::InputEvent& event) {
    if (event.kind == InputKind::Resize) {
        apply_resize();
    } else if (event.kind == InputKind::Paste) {
        apply_paste(event.pasted);
    } else if (event.kind == InputKind::Drop) {
        apply_drop(event.drop);
    }
}

}  // namespace

void collect_backend_input(bool descriptorReady) {
    display::Backend& backend = display::backend();
    // A backend with a descriptor is read only when the caller saw it ready; one without, which
    // reports a negative number, is asked on every call.
    if (!descriptorReady && backend.input_descriptor() >= 0) {
        return;
    }
    InputState& s = state();
    s.scratch.clear();
    if (!backend.take_input(s.scratch)) {
        return;
    }
    for (InputEvent& event : s.scratch) {
        // Appended behind what still waits, which keeps the order of arrival.
        s.pending.push_back({std::move(event), false});
    }
}

bool input_waiting() {
    return !state().pending.empty();
}

// Resizes, pastes and drops are carried out here, at the moment they would have become messages.
InputStep take_input_message(MSG* msg, bool remove, bool act) {
    InputState& s = state();
    while (!s.pending.empty()) {
        Pending& next = s.pending.front();
        InputKind kind = next.event.kind;
        if (kind != InputKind::Key && kind != InputKind::Mouse) {
            // The event stays in front and holds back everything behind it until a call is allowed
            // to act, so input_waiting can be true although no message comes.
            if (!act) {
                return InputStep::None;
            }
            Pending taken = std::move(next);
            s.pending.pop_front();  // first: the window procedures it runs may take input too
            carry_out(taken.event);
            // Returns without going on to the next event, since the handlers just run may have
            // changed the queue and the windows.
            return InputStep::CarriedOut;
        }
        bool made = kind == InputKind::Key ? make_key_message(next, msg, remove)
                                           : make_mouse_message(next.event.mouse, msg, remove);
        // A peeked event stays in front, and the next call builds its message afresh.
        if (made && !remove) {
            return InputStep::Message;
        }
        Pending taken = std::move(next);
        // Also reached by an event that made no message, which is dropped even on a peek; the loop
        // then tries the next one.
        s.pending.pop_front();
        if (made) {
            if (kind == InputKind::Key && !taken.keyUp) {
                // Put in front of everything else, so that a key's up follows its down directly:
                // waiting keys A and B come out as A down, A up, B down, B up.
                s.pending.push_front({std::move(taken.event), true});
            }
            return InputStep::Message;
        }
    }
    return InputStep::None;
}

// Finds the window that takes files dropped at a cell. A negative column stands for an unknown
// position and starts from the focus instead. From there it climbs through child windows to the
// first that accepts files; 0 means that none does.
HWND drop_target(int column, int row) {
    HWND hwnd =
        column >= 0
            ? window_at(cell_centre({MouseAction::Press, MouseButton::None, column, row, 0}))
            : GetFocus();
    while (hwnd != 0 && !accepts_files(hwnd)) {
        Window* window = find_window(hwnd);
        hwnd = window != nullptr && (window->style & WS_CHILD) ? window->parent : 0;
    }
    return hwnd;
}

void reset_input() {
    state() = InputState{};
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    auto slot = static_cast<unsigned char>((msg->lParam >> 16) & 0xFF);
    const std::string& text = state().typed[slot];
    // Keys such as the arrows type nothing, so no character message follows.
    if (text.empty()) {
        return FALSE;
    }
    bool system = msg->message == WM_SYSKEYDOWN;
    for (char byte : text) {
        // One message per byte, in order: C3 A9 arrives as two messages. The cast to unsigned char
        // keeps bytes from 0x80 up from turning into negative values. Of lParam only the repeat
        // count and the Alt flag are passed on, not the slot.
        PostMessage(msg->hwnd, system ? WM_SYSCHAR : WM_CHAR,
                    static_cast<WPARAM>(static_cast<unsigned char>(byte)),
                    (msg->lParam & 0xFFFF) | (msg->lParam & KF_ALTDOWN_BIT));
    }
    return TRUE;
}

short GetAsyncKeyState(int virtualKey) {
    const InputState& s = state();
    bool down = false;
    switch (virtualKey) {
        case VK_SHIFT:
            down = s.modifiers & zirt::display::MOD_SHIFT;
            break;
        case VK_CONTROL:
            down = s.modifiers & zirt::display::MOD_CTRL;
            break;
        case VK_MENU:
            down = s.modifiers & zirt::display::MOD_ALT;
            break;
        default:
            // Only the last key taken can be down. 0 is excluded because keyDown is 0 when no key
            // is.
            down = virtualKey != 0 && virtualKey == s.keyDown;
            break;
    }
    // As a short this is negative, so callers may test the sign as well as the bit.
    return down ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int virtualKey) {
    // The same answer as the asynchronous call; the low bit, which Windows uses for toggled keys,
    // is never set.
    return GetAsyncKeyState(virtualKey);
}

HWND SetCapture(HWND hwnd) {
    HWND old = state().capture;
    // 0 or a window that no longer exists ends the capture. The window that loses it is sent no
    // message.
    state().capture = IsWindow(hwnd) ? hwnd : 0;
    return old;
}

void ReleaseCapture() {
    state().capture = 0;
}

HWND GetCapture() {
    return IsWindow(state().capture) ? state().capture : 0;
}

int GetSystemMetrics(int index) {
    // Asked anew on each call, so the answers follow a resize: 80 columns by 25 rows give 720 by
    // 400.
    zirt::display::CellSize size = zirt::display::backend().screen_size();
    switch (index) {
        case SM_CXSCREEN:
            return size.columns * CELL_WIDTH;
        case SM_CYSCREEN:
            return size.rows * CELL_HEIGHT;
        case SM_CXVSCROLL:
        case SM_CXBORDER:
        case SM_CXFRAME:
            // Borders, frames and scroll bars are one whole cell thick, the smallest the screen
            // can show.
            return CELL_WIDTH;
        case SM_CYCAPTION:
        case SM_CYBORDER:
        case SM_CYFRAME:
        case SM_CYMENU:
            return CELL_HEIGHT;
        default:
            return 0;
    }
}
