// DefWindowProc: what a window does with the messages its procedure passes on.
#include <algorithm>
#include <cstring>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_mover.h"

using namespace zirt::platform::user;

namespace {

LRESULT copy_text(const Window& window, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr || size == 0) {
        return 0;
    }
    size_t count = std::min(window.text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, window.text.data(), count);
    out[count] = '\0';
    return static_cast<LRESULT>(count);
}

// Alt+Space belongs to the top-level window, as its window menu would on the original.
void move_by_keyboard(HWND hwnd) {
    Window* window = find_window(hwnd);
    while (window != nullptr && (window->style & WS_CHILD)) {
        window = find_window(window->parent);
    }
    if (window != nullptr && (window->style & WS_CAPTION) == WS_CAPTION) {
        SendMessage(window->hwnd, WM_SYSCOMMAND, SC_MOVE, 0);
    }
}

}  // namespace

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
            return copy_text(*window, wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(window->text.size());
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_PAINT:
            ValidateRect(hwnd, nullptr);
            return 0;
        case WM_SETFONT:
            window->font = wParam;
            return 0;
        case WM_GETFONT:
            return window->font;
        case WM_MOUSEWHEEL:
            if ((window->style & WS_CHILD) && window->parent != 0) {
                return SendMessage(window->parent, message, wParam, lParam);
            }
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 closes a top-level window; Alt+Space moves the window it lies in.
            if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT) && !(window->style & WS_CHILD)) {
                PostMessage(hwnd, WM_CLOSE, 0, 0);
            } else if (wParam == VK_SPACE && (lParam & KF_ALTDOWN_BIT)) {
                move_by_keyboard(hwnd);
            }
            return 0;
        case WM_NCLBUTTONDOWN:
            if (wParam == HTCAPTION) {
                SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_MOVE) {
                POINT pressed{static_cast<std::int16_t>(LOWORD(lParam)),
                              static_cast<std::int16_t>(HIWORD(lParam))};
                move_window_interactively(hwnd, (wParam & 0x000F) == HTCAPTION, pressed);
            }
            return 0;
        default:
            return 0;
    }
}
