// DefWindowProc: what a window does with the messages its procedure passes on.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/user/input.h"
#include "platform/user/menu_internal.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_mover.h"

using namespace zirt::platform::user;

namespace {

// Supplies the default answers to messages a window's own procedure does not handle. Alt+Space,
// the menu keys and presses on the caption or frame edges become WM_SYSCOMMAND and go back through
// the window's procedure, which can intercept them; if it passes them on, they return to
// DefWindowProc and system_command carries them out. Moving, closing and opening the menu by
// keyboard act on the window found by climbing from the key's window past those with WS_CHILD.
HWND top_level_of(HWND hwnd) {
    Window* window = find_window(hwnd);
    while (window != nullptr && (window->style & WS_CHILD)) {
        window = find_window(window->parent);
    }
    return window != nullptr ? window->hwnd : 0;
}

// Alt+Space belongs to the top-level window, as its window menu would on the original.
void move_by_keyboard(HWND hwnd) {
    Window* window = find_window(top_level_of(hwnd));
    // The whole WS_CAPTION mask has to be set; a plain non-zero test would accept a window that
    // has only part of it.
    if (window != nullptr && (window->style & WS_CAPTION) == WS_CAPTION) {
        SendMessage(window->hwnd, WM_SYSCOMMAND, SC_MOVE, 0);
    }
}

// F10, Alt alone and Alt with a letter or digit open the top-level window's menu bar.
void menu_key(HWND hwnd, LPARAM letter) {
    if (HWND top = top_level_of(hwnd)) {
        SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, letter);
    }
}

// A WS_CHILD window without a parent gives false, so the Alt+"-" that DefWindowProc hands upwards
// is not sent to handle 0.
bool is_child(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window != nullptr && (window->style & WS_CHILD) && window->parent != 0;
}

bool is_menu_letter(WPARAM character) {
    return std::isalnum(character) && character < 0x80;
}

// The casts keep the sign: a word of 0xFFFF becomes -1, not 65535, for points left of or above the
// origin.
POINT lparam_point(LPARAM lParam) {
    return {static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam))};
}

LRESULT system_command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // The low four bits of wParam say how the command was started, so they are masked off before
    // comparing. For SC_SIZE they hold the frame hit counted from 1: HTLEFT + 3 travels as 4 and
    // comes back as 4 + HTLEFT - 1. Zero means no mouse hit, as when move_by_keyboard sends a bare
    // SC_MOVE.
    switch (wParam & 0xFFF0) {
        case SC_MOVE:
            move_window_interactively(hwnd, (wParam & 0x000F) == HTCAPTION, lparam_point(lParam));
            break;
        case SC_SIZE:
            size_window_interactively(hwnd, (wParam & 0x000F) != 0,
                                      edges_of_hit((wParam & 0x000F) + HTLEFT - 1),
                                      lparam_point(lParam));
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_KEYMENU: {
            MenuStart start;
            if (lParam != 0) {
                start.kind = MenuStart::Mnemonic;
                start.mnemonic = static_cast<char>(std::toupper(static_cast<int>(lParam)));
            }
            track_menu_bar(hwnd, start);
            break;
        }
        default:
            break;
    }
    return 0;
}

LRESULT nonclient_press(HWND hwnd, WPARAM hit, LPARAM lParam) {
    if (hit == HTCAPTION) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
    } else if (hit == HTMENU) {
        POINT at = lparam_point(lParam);
        // Integer division turns the pixel into a cell: an x from CELL_WIDTH to 2 * CELL_WIDTH - 1
        // is column 1.
        track_menu_bar(hwnd, {MenuStart::Mouse, 0, static_cast<int>(at.x / CELL_WIDTH),
                              static_cast<int>(at.y / CELL_HEIGHT)});
    } else if (edges_of_hit(hit) != 0) {
        // Counting from 1 keeps HTLEFT apart from 0, which system_command takes as sizing without
        // the mouse.
        SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE | (hit - HTLEFT + 1), lParam);
    }
    return 0;
}

}  // namespace

// `size` counts the terminator: "window" with size 5 stores "wind" and a zero byte and returns 4.
// Size 0 has to be turned away first, since size - 1 would wrap to a huge count.
LRESULT zirt::platform::user::copy_text_out(std::string_view text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr || size == 0) {
        return 0;
    }
    size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return static_cast<LRESULT>(count);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return 0;
    }
    switch (message) {
        case WM_NCCREATE:
        case WM_QUERYENDSESSION:
        case WM_ERASEBKGND:
            return TRUE;
        case WM_SETTEXT: {
            auto* text = reinterpret_cast<const char*>(lParam);
            window->text = text != nullptr ? text : "";
            invalidate_window(hwnd);
            return TRUE;
        }
        case WM_GETTEXT:
            return copy_text_out(window->text, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window->text.size());
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_PAINT:
            // Without this the update region would stay pending and WM_PAINT would keep coming.
            ValidateRect(hwnd, nullptr);
            return 0;
        case WM_SETFONT:
            window->font = wParam;
            return 0;
        case WM_GETFONT:
            return window->font;
        case WM_MOUSEWHEEL:
            // Each child that leaves the wheel alone hands it to its parent, until a window
            // handles it or one without a parent returns 0.
            if ((window->style & WS_CHILD) && window->parent != 0) {
                return SendMessage(window->parent, message, wParam, lParam);
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 closes the top-level window the key was pressed in, also from one of its
            // controls; Alt+Space moves it.
            if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT)) {
                // Posted, not sent, so the window is not destroyed while this key message is still
                // being handled inside it.
                PostMessage(top_level_of(hwnd), WM_CLOSE, 0, 0);
            } else if (wParam == VK_SPACE && (lParam & KF_ALTDOWN_BIT)) {
                move_by_keyboard(hwnd);
            } else if (wParam == VK_F10 || wParam == VK_MENU) {
                menu_key(hwnd, 0);
            }
            return 0;
        case WM_SYSCHAR:
            if ((lParam & KF_ALTDOWN_BIT) && is_menu_letter(wParam)) {
                menu_key(hwnd, static_cast<LPARAM>(wParam));
            } else if ((lParam & KF_ALTDOWN_BIT) && wParam == '-' && is_child(hwnd)) {
                // Alt+"-" opens a document window's menu from any control inside it.
                SendMessage(GetParent(hwnd), message, wParam, lParam);
            }
            return 0;
        case WM_NCLBUTTONDOWN:
            return nonclient_press(hwnd, wParam, lParam);
        case WM_SYSCOMMAND:
            return system_command(hwnd, wParam, lParam);
        default:
            return 0;
    }
}
