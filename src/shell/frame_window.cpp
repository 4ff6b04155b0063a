// The frame as start-up needs it: its MDI client, its menus, and Exit, which ends the main loop.
// The other menu commands and the tracking of the frame's place join this procedure with the frame
// window itself.
#include "shell/frame_window.h"

#include "shell/program_state.h"

namespace {

constexpr UINT MDI_CLIENT_ID = 1;
constexpr UINT FIRST_SESSION_ID = 1000;
constexpr WPARAM EXIT_COMMAND = 199;

LRESULT on_create(HWND hwnd) {
    CLIENTCREATESTRUCT client{frameWindowMenu, FIRST_SESSION_ID};
    hwndMDIClient =
        CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0,
                     hwnd, static_cast<HMENU>(MDI_CLIENT_ID), hInstance, &client);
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
        case WM_COMMAND:
            if (wParam == EXIT_COMMAND) {
                SendMessage(hwnd, WM_CLOSE, 0, 0);
                return 0;
            }
            return DefFrameProc(hwnd, hwndMDIClient, message, wParam, lParam);
        default:
            return DefFrameProc(hwnd, hwndMDIClient, message, wParam, lParam);
    }
}
