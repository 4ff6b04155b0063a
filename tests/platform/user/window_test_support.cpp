/*
 * Implements a window class whose procedure writes named messages to one shared log and then
 * offers each message to an optional hook. If the hook does not answer, DefWindowProc does.
 * register_recorder_class must run before any recorder window is made; it also resets the log and
 * the pending hook, the two pieces of state that tests share.
 */
#include "window_test_support.h"

#include "platform/kernel/instances.h"
#include "platform/shellapi/shellapi.h"

namespace zirt::testing {

std::vector<std::string>& message_log() {
    static std::vector<std::string> log;
    return log;
}

// An empty result means the message is not recorded, so a test that wants to see another message
// in the log has to add a case here.
std::string message_name(UINT message) {
    switch (message) {
        case WM_NCCREATE:
            return "NCCREATE";
        case WM_CREATE:
            return "CREATE";
        case WM_DESTROY:
            return "DESTROY";
        case WM_NCDESTROY:
            return "NCDESTROY";
        case WM_SIZE:
            return "SIZE";
        case WM_MOVE:
            return "MOVE";
        case WM_SHOWWINDOW:
            return "SHOWWINDOW";
        case WM_SETFOCUS:
            return "SETFOCUS";
        case WM_KILLFOCUS:
            return "KILLFOCUS";
        case WM_ACTIVATE:
            return "ACTIVATE";
        case WM_KEYDOWN:
            return "KEYDOWN";
        case WM_KEYUP:
            return "KEYUP";
        case WM_CHAR:
            return "CHAR";
        case WM_SYSKEYDOWN:
            return "SYSKEYDOWN";
        case WM_SYSKEYUP:
            return "SYSKEYUP";
        case WM_SYSCHAR:
            return "SYSCHAR";
        case WM_LBUTTONDOWN:
            return "LBUTTONDOWN";
        case WM_LBUTTONUP:
            return "LBUTTONUP";
        case WM_LBUTTONDBLCLK:
            return "LBUTTONDBLCLK";
        case WM_MBUTTONDOWN:
            return "MBUTTONDOWN";
        case WM_MBUTTONUP:
            return "MBUTTONUP";
        case WM_COMMAND:
            return "COMMAND";
        case WM_TIMER:
            return "TIMER";
        case WM_PAINT:
            return "PAINT";
        case WM_PASTE:
            return "PASTE";
        case WM_DROPFILES:
            return "DROPFILES";
        case WM_USER + 1:
            return "USER1";
        case WM_USER + 2:
            return "USER2";
        default:
            return {};
    }
}

namespace {

// Waits for the next recorder window and is used up by its WM_NCCREATE.
RecorderHook nextHook = nullptr;

LRESULT recorder_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::string name = message_name(message);
    // Paint messages have a name but stay out of the log, so expected strings do not depend on
    // when repaints happen.
    if (!name.empty() && message != WM_PAINT) {
        char title[64] = {};
        if (message == WM_NCCREATE || message == WM_CREATE) {
            // While the window is being created its name is taken from the creation data, which
            // therefore needs a non-null name.
            auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
            message_log().push_back(std::string(create->lpszName) + ":" + name);
        } else {
            // The title is read anew for each message, so renaming a window changes its later
            // entries. The WM_GETTEXT this can send back here has no name, which stops the
            // recursion.
            GetWindowText(hwnd, title, sizeof title);
            message_log().push_back(std::string(title) + ":" + name);
        }
    }
    // Stored before the slot is read below, so the hook already sees this message. Clearing it
    // keeps windows created from inside the hook from inheriting it.
    if (message == WM_NCCREATE && nextHook != nullptr) {
        SetWindowLong(hwnd, 0, reinterpret_cast<LONG_PTR>(nextHook));
        nextHook = nullptr;
    }
    auto hook = reinterpret_cast<RecorderHook>(GetWindowLong(hwnd, 0));
    LRESULT result = 0;
    // The value in result counts only when the hook returns true; otherwise it is dropped.
    if (hook != nullptr && hook(hwnd, message, wParam, lParam, &result)) {
        return result;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void set_next_recorder_hook(RecorderHook hook) {
    nextHook = hook;
}

void register_recorder_class() {
    message_log().clear();
    nextHook = nullptr;
    WNDCLASS info{};
    info.lpfnWndProc = recorder_proc;
    // Room for slot 0, which holds the hook.
    info.cbWndExtra = 4;
    info.hInstance = zirt::platform::program_instance();
    info.lpszClassName = "RECORDER";
    RegisterClass(&info);
}

HWND make_recorder(const char* name, DWORD style, int x, int y, int width, int height, HWND parent,
                   int id) {
    return CreateWindow("RECORDER", name, style, x, y, width, height, parent,
                        static_cast<HMENU>(id), zirt::platform::program_instance(), nullptr);
}

void set_recorder_hook(HWND hwnd, RecorderHook hook) {
    SetWindowLong(hwnd, 0, reinterpret_cast<LONG_PTR>(hook));
}

std::string log_since(size_t first) {
    std::string joined;
    // A position at or past the end gives an empty string.
    for (size_t i = first; i < message_log().size(); ++i) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += message_log()[i];
    }
    return joined;
}

}  // namespace zirt::testing
