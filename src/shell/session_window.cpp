// The session window: creates and releases its session, lays out the panes, passes the focus to
// the input pane, routes keys through the session's key handling and socket notifications to the
// connection, and makes the frame show the session menu while it is active. The menu's Find comes
// here from the frame, which passes on the commands it does not take itself.
#include "shell/session_window.h"

#include "connection/connecting.h"
#include "session/host_telnet.h"
#include "session/receive_path.h"
#include "session/session.h"
#include "shell/find_dialog.h"
#include "shell/frame_window.h"
#include "shell/keyboard.h"
#include "shell/program_state.h"
#include "shell/session_panes.h"

namespace {

constexpr short MINIMUM_CLIENT = 25;

LRESULT default_processing(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefMDIChildProc(hwnd, message, wParam, lParam);
}

// A window whose session cannot be made goes again at once; creation itself reported why. It may
// already be gone: closed during the connect wait.
LRESULT on_create(HWND hwnd) {
    if (!create_session(hwnd) && IsWindow(hwnd)) {
        SendMessage(hwndMDIClient, WM_MDIDESTROY, hwnd, 0);
    }
    return 0;
}

// Output pane five sixths, input pane one sixth of the height, 5-pixel margins, the strip in the
// 5 pixels between them.
void lay_out_panes(Session* session, short width, short height) {
    width = width < MINIMUM_CLIENT ? MINIMUM_CLIENT : width;
    height = height < MINIMUM_CLIENT ? MINIMUM_CLIENT : height;
    int u = height / 6;
    SetWindowPos(session->hwndOutput, 0, 5, 5, width - 10, 5 * u - 10, 0);
    SetWindowPos(session->hwndInput, 0, 5, 5 * u, width - 10, u - 5, 0);
    session->focusStrip = {5, 5 * u - 5, width - 5, 5 * u};
}

void on_size(HWND hwnd, WPARAM kind, LPARAM lParam) {
    if (Session* session = session_from_window(hwnd)) {
        lay_out_panes(session, static_cast<short>(LOWORD(lParam)),
                      static_cast<short>(HIWORD(lParam)));
        telnet_window_changed(session);
    }
    sessionMaximize = kind == SIZE_MAXIMIZED ? 1 : 0;
    if (kind == SIZE_RESTORED) {
        RECT window{};
        GetWindowRect(hwnd, &window);
        sessionPosition.width = static_cast<short>(window.right - window.left);
        sessionPosition.height = static_cast<short>(window.bottom - window.top);
    }
}

void on_set_focus(HWND hwnd) {
    if (Session* session = session_from_window(hwnd)) {
        set_output_focus(session, false);
        SetFocus(session->hwndInput);
    }
}

// Posted, so that the menu changes once the activation is over: when one session window takes
// over from another, the one losing it asks first and the session menu stays.
void on_mdi_activate(WPARAM activated) {
    if (activated != 0) {
        currentMenu = sessionMenu;
        PostMessage(hwndFrame, WM_COMMAND, CMD_SET_MENU, MAKELONG(sessionMenu, sessionWindowMenu));
    } else {
        currentMenu = frameMenu;
        PostMessage(hwndFrame, WM_COMMAND, CMD_SET_MENU, MAKELONG(frameMenu, frameWindowMenu));
    }
}

LRESULT on_key(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Session* session = session_from_window(hwnd);
    if (session != nullptr &&
        handle_session_key(session, hwnd, message, wParam, lParam) == KEY_HANDLED) {
        return 0;
    }
    return default_processing(hwnd, message, wParam, lParam);
}

// The session menu's Find; the rest goes on as before.
LRESULT on_command(HWND hwnd, WPARAM id, LPARAM lParam) {
    Session* session = session_from_window(hwnd);
    if (session != nullptr && id == CMD_FIND) {
        find_in_session(session);
        return 0;
    }
    return default_processing(hwnd, WM_COMMAND, id, lParam);
}

}  // namespace

LRESULT session_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return on_create(hwnd);
        case WM_DESTROY:
            destroy_session(hwnd);
            return 0;
        case WM_NCDESTROY:
            // Normally released in WM_DESTROY already; this catches a record attached later.
            destroy_session(hwnd);
            break;
        case WM_SIZE:
            on_size(hwnd, wParam, lParam);
            break;
        case WM_SETFOCUS:
            on_set_focus(hwnd);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            return on_key(hwnd, message, wParam, lParam);
        case WM_MDIACTIVATE:
            on_mdi_activate(wParam);
            return 0;
        case WM_COMMAND:
            return on_command(hwnd, wParam, lParam);
        case SOCKET_NOTIFICATION:
            on_socket_event(hwnd, static_cast<SOCKET>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        default:
            break;
    }
    return default_processing(hwnd, message, wParam, lParam);
}
