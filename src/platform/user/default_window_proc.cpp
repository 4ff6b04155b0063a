// DefWindowProc: what a window does with the messages its procedure passes on.
#include <algorithm>
#include <cstring>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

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
            // Alt+F4 closes a top-level window.
            if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT) && !(window->style & WS_CHILD)) {
                PostMessage(hwnd, WM_CLOSE, 0, 0);
            }
            return 0;
        default:
            return 0;
    }
}
