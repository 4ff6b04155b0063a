// The frame: its MDI client, the menu commands, the walk of Close All and the way out. The menu bar
// follows the active session window, which posts CMD_SET_MENU on every activation change; each
// menu has its own Echo Sends item, brought up to date whenever that menu is installed.
#include "shell/frame_window.h"

#include <cstring>

#include "connection/log_files.h"
#include "connection/open_dialog.h"
#include "session/session.h"
#include "shell/about_box.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"

namespace {

constexpr UINT MDI_CLIENT_ID = 1;
constexpr UINT FIRST_SESSION_ID = 1000;

LRESULT default_processing(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefFrameProc(hwnd, hwndMDIClient, message, wParam, lParam);
}

void check_echo_sends(HMENU menu) {
    CheckMenuItem(menu, static_cast<UINT>(CMD_ECHO_SENDS),
                  echo_sends == 1 ? MF_CHECKED : MF_UNCHECKED);
}

LRESULT on_create(HWND hwnd) {
    CLIENTCREATESTRUCT client{frameWindowMenu, FIRST_SESSION_ID};
    hwndMDIClient =
        CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0,
                     hwnd, static_cast<HMENU>(MDI_CLIENT_ID), hInstance, &client);
    currentMenu = frameMenu;
    check_echo_sends(frameMenu);
    return 0;
}

// The attached menu goes with the window; the other one is destroyed here.
LRESULT on_destroy(HWND hwnd) {
    HMENU attached = GetMenu(hwnd);
    if (frameMenu != attached) {
        DestroyMenu(frameMenu);
    }
    if (sessionMenu != attached) {
        DestroyMenu(sessionMenu);
    }
    PostQuitMessage(0);
    return 0;
}

// The frame's left and top follow every move, whatever its state; its size only while restored.
void on_move(HWND hwnd) {
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    appPosition.left = static_cast<short>(frame.left);
    appPosition.top = static_cast<short>(frame.top);
}

void on_size(HWND hwnd, WPARAM kind) {
    appMaximize = kind == SIZE_MAXIMIZED ? 1 : 0;
    if (kind == SIZE_RESTORED) {
        RECT frame{};
        GetWindowRect(hwnd, &frame);
        appPosition = {static_cast<short>(frame.left), static_cast<short>(frame.top),
                       static_cast<short>(frame.right - frame.left),
                       static_cast<short>(frame.bottom - frame.top)};
    }
}

// WM_CLOSE and WM_QUERYENDSESSION: both go ahead only once Close All has left no window.
LRESULT on_close(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SendMessage(hwnd, WM_COMMAND, CMD_CLOSE_ALL, 0);
    if (hwndMDIClient != 0 && GetWindow(hwndMDIClient, GW_CHILD) != 0) {
        return 0;
    }
    return default_processing(hwnd, message, wParam, lParam);
}

void close_global_log() {
    if (globalLogFile != 0) {
        _lclose(globalLogFile);
        globalLogFile = 0;
    }
}

HWND active_session() {
    return static_cast<HWND>(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0));
}

// Refused while an Open is under way: it can be chosen again from the connect wait's loop.
void open_command() {
    if (openInProgress) {
        return;
    }
    openInProgress = 1;
    open_dialog();
    openInProgress = 0;
}

void close_command() {
    HWND active = active_session();
    if (active != 0 && SendMessage(active, WM_QUERYENDSESSION, 0, 0) != 0) {
        SendMessage(hwndMDIClient, WM_MDIDESTROY, active, 0);
    }
}

void set_menu_command(LPARAM menus) {
    SendMessage(hwndMDIClient, WM_MDISETMENU, 0, menus);
    check_echo_sends(static_cast<HMENU>(LOWORD(menus)));
    DrawMenuBar(hwndFrame);
}

// Window-list ids and whatever else no case takes: the active session window sees the command
// first, then the frame's default processing activates a listed window.
void other_command(HWND hwnd, WPARAM id, LPARAM lParam) {
    HWND active = active_session();
    if (IsWindow(active)) {
        SendMessage(active, WM_COMMAND, id, lParam);
    }
    default_processing(hwnd, WM_COMMAND, id, lParam);
}

}  // namespace

bool create_frame_window() {
    redBrush = CreateSolidBrush(RGB(255, 0, 0));
    greenBrush = CreateSolidBrush(RGB(0, 255, 0));
    DWORD style = WS_OVERLAPPEDWINDOW | (appMaximize != 0 ? WS_MAXIMIZE : 0);
    hwndFrame =
        CreateWindow("ZIRT", "ZIRT", style, appPosition.left, appPosition.top, appPosition.width,
                     appPosition.height, 0, frameMenu, hInstance, nullptr);
    return hwndFrame != 0;
}

LRESULT frame_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return on_create(hwnd);
        case WM_DESTROY:
            return on_destroy(hwnd);
        case WM_MOVE:
            on_move(hwnd);
            break;
        case WM_SIZE:
            on_size(hwnd, wParam);
            break;
        case WM_CLOSE:
        case WM_QUERYENDSESSION:
            return on_close(hwnd, message, wParam, lParam);
        case WM_COMMAND:
            frame_command(hwnd, wParam, lParam);
            return 0;
        default:
            break;
    }
    return default_processing(hwnd, message, wParam, lParam);
}

void frame_command(HWND hwnd, WPARAM id, LPARAM lParam) {
    switch (id) {
        case CMD_OPEN:
            open_command();
            break;
        case CMD_CLOSE:
            close_command();
            break;
        case CMD_OPEN_LOG:
            close_global_log();
            globalLogFile = choose_file(CHOOSE_LOG_FILE);
            break;
        case CMD_STOP_LOG:
            close_global_log();
            break;
        case CMD_ECHO_SENDS:
            echo_sends = echo_sends == 0 ? 1 : 0;
            check_echo_sends(currentMenu);
            break;
        case CMD_CASCADE:
            SendMessage(hwndMDIClient, WM_MDICASCADE, 0, 0);
            break;
        case CMD_TILE:
            SendMessage(hwndMDIClient, WM_MDITILE, 0, 0);
            break;
        case CMD_ARRANGE_ICONS:
            SendMessage(hwndMDIClient, WM_MDIICONARRANGE, 0, 0);
            break;
        case CMD_CLOSE_ALL:
            EnumChildWindows(hwndMDIClient, &close_session_window, 0);
            break;
        case CMD_SET_MENU:
            set_menu_command(lParam);
            break;
        case CMD_ABOUT:
            show_about();
            default_processing(hwnd, WM_COMMAND, id, lParam);
            break;
        case CMD_EXIT:
            SendMessage(hwndFrame, WM_CLOSE, 0, 0);
            break;
        default:
            other_command(hwnd, id, lParam);
            break;
    }
}

// A TLS session says so in its title: "Hero [TLS]".
bool create_session_window() {
    char title[REQUEST_STRING_SIZE + sizeof TLS_TITLE_MARK] = {};
    lstrcpyn(title, requestCharacter, REQUEST_STRING_SIZE);
    if (requestTls) {
        std::strcat(title, TLS_TITLE_MARK);
    }
    MDICREATESTRUCT request{};
    request.szClass = "ZIRT_SESSION";
    request.szTitle = title;
    request.hOwner = hInstance;
    request.x = sessionPosition.left;
    request.y = sessionPosition.top;
    request.cx = sessionPosition.width;
    request.cy = sessionPosition.height;
    request.style = sessionMaximize != 0 ? WS_MAXIMIZE : 0;
    request.lParam = 0;
    return SendMessage(hwndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&request)) != 0;
}

// The walk also visits the panes; only the MDI client's own children are session windows, so the
// others are passed over (the requests would reach a session window instead of the client and do
// nothing there). Icon titles have an owner and are passed over too.
BOOL close_session_window(HWND hwnd, LPARAM) {
    HWND client = GetParent(hwnd);
    if (client != hwndMDIClient || GetWindow(hwnd, GW_OWNER) != 0) {
        return TRUE;
    }
    BYTE keptMaximize = sessionMaximize;
    SendMessage(client, WM_MDIRESTORE, hwnd, 0);
    sessionMaximize = keptMaximize;
    if (SendMessage(hwnd, WM_QUERYENDSESSION, 0, 0) != 0) {
        SendMessage(client, WM_MDIDESTROY, hwnd, 0);
    }
    return TRUE;
}

// The character's name is the session record's: a TLS session's title says more than the name.
BOOL activate_session_by_title(HWND hwnd, LPARAM lParam) {
    auto* name = reinterpret_cast<char*>(lParam);
    if (GetParent(hwnd) != hwndMDIClient) {
        return TRUE;
    }
    const Session* session = session_from_window(hwnd);
    if (session != nullptr && session->characterName != nullptr) {
        lstrcpyn(textBuffer, session->characterName, REQUEST_STRING_SIZE);
    } else {
        GetWindowText(hwnd, textBuffer, REQUEST_STRING_SIZE);
    }
    if (lstrcmp(textBuffer, name) != 0) {
        return TRUE;
    }
    SendMessage(GetParent(hwnd), WM_MDIACTIVATE, hwnd, 0);
    name[0] = '\0';
    return FALSE;
}
