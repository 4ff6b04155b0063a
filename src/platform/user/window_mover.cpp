#include "platform/user/window_mover.h"

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

constexpr LONG CELL_WIDTH = 9;
constexpr LONG CELL_HEIGHT = 16;

struct Move {
    HWND hwnd;
    bool withMouse;
    POINT pressed;
    POINT start;  // the window's corner in its parent's client coordinates (the screen's)
    bool done = false;
};

void place(const Move& move, LONG dx, LONG dy) {
    SetWindowPos(move.hwnd, 0, move.start.x + dx, move.start.y + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void on_key(Move& move, const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) {
        return;
    }
    Window* window = find_window(move.hwnd);
    LONG x = window->rect.left - move.start.x;
    LONG y = window->rect.top - move.start.y;
    switch (move.withMouse ? (msg.wParam == VK_ESCAPE ? VK_ESCAPE : 0) : msg.wParam) {
        case VK_LEFT:
            place(move, x - CELL_WIDTH, y);
            break;
        case VK_RIGHT:
            place(move, x + CELL_WIDTH, y);
            break;
        case VK_UP:
            place(move, x, y - CELL_HEIGHT);
            break;
        case VK_DOWN:
            place(move, x, y + CELL_HEIGHT);
            break;
        case VK_RETURN:
            move.done = true;
            break;
        case VK_ESCAPE:
            place(move, 0, 0);
            move.done = true;
            break;
        default:
            break;
    }
}

void on_mouse(Move& move, const MSG& msg) {
    if (!move.withMouse || (msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP)) {
        return;
    }
    place(move, msg.pt.x - move.pressed.x, msg.pt.y - move.pressed.y);
    move.done = msg.message == WM_LBUTTONUP;
}

}  // namespace

bool on_caption(HWND hwnd, int column, int row) {
    Window* window = find_window(hwnd);
    if (window == nullptr || (window->style & WS_CAPTION) != WS_CAPTION ||
        !window_frame(hwnd).vertical) {
        return false;
    }
    display::CellRect cells = window_cells(hwnd);
    return row == cells.top && column > cells.left && column < cells.right - 1;
}

// Keys and mouse events belong to the move while it lasts; everything else is dispatched, so
// sockets and timers go on. The window may be destroyed by any of it: the loop then ends.
void move_window_interactively(HWND hwnd, bool withMouse, POINT pressed) {
    Window* window = find_window(hwnd);
    if (window == nullptr || window->show != ShowState::Normal) {
        return;
    }
    Move move{hwnd, withMouse, pressed, {window->rect.left, window->rect.top}};
    if (withMouse) {
        SetCapture(hwnd);
    }
    MSG msg{};
    while (!move.done && IsWindow(hwnd)) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
            on_key(move, msg);
        } else if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            on_mouse(move, msg);
        } else {
            DispatchMessage(&msg);
        }
    }
    if (withMouse && GetCapture() == hwnd) {
        ReleaseCapture();
    }
}

}  // namespace zirt::platform::user
