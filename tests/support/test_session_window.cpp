/*
 * Provides the window class in which tests run a session, with a procedure that passes window
 * events to the session core. Creation and destruction of the window make and end the session, and
 * socket notifications go on to on_socket_event. On the way, the hooks let a test watch output
 * changes and socket events; an empty hook is skipped.
 */
#include "support/test_session_window.h"

#include "connection/connecting.h"
#include "session/receive_path.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "shell/session_panes.h"

namespace zirt::testing {

std::function<void()> onOutputChange;
// Set by on_notification, which never sets it back to false.
bool hostClosed = false;
std::function<void(HWND)> onOutputChangeOf;
std::function<void(HWND, WORD)> onSocketEvent;

namespace {

void on_notification(HWND hwnd, WPARAM socket, LPARAM lParam) {
    WORD event = WSAGETSELECTEVENT(lParam);
    // A close that arrives when the window has no session is not counted.
    if (event == FD_CLOSE && session_from_window(hwnd) != nullptr) {
        hostClosed = true;
    }
    if (onSocketEvent) {
        // Runs before the program handles the event, so the hook sees the session as it was.
        onSocketEvent(hwnd, event);
    }
    on_socket_event(hwnd, static_cast<SOCKET>(socket), event, WSAGETSELECTERROR(lParam));
}

LRESULT session_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // -1 makes CreateWindow fail, which SessionHarness::open reports as false.
            return create_session(hwnd) ? 0 : -1;
        case WM_DESTROY:
            destroy_session(hwnd);
            return 0;
        case WM_SETFOCUS:
            if (Session* session = session_from_window(hwnd)) {
                set_output_focus(session, false);
                SetFocus(session->hwndInput);
            }
            return 0;
        case SOCKET_NOTIFICATION:
            on_notification(hwnd, wParam, lParam);
            return 0;
        case WM_COMMAND:
            // The 16-bit message layout: wParam is the control's id alone, and the notification
            // code is in the high word of lParam.
            if (wParam == OUTPUT_PANE_ID && HIWORD(lParam) == EN_CHANGE) {
                if (onOutputChange) {
                    onOutputChange();
                }
                if (onOutputChangeOf) {
                    onOutputChangeOf(hwnd);
                }
            }
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void register_test_session_class() {
    WNDCLASS info{};
    info.lpfnWndProc = session_proc;
    info.cbWndExtra = 4;
    info.hInstance = hInstance;
    info.lpszClassName = TEST_SESSION_CLASS;
    RegisterClass(&info);
}

}  // namespace zirt::testing
