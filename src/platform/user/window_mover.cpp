/*
 * Lets the user move or size a window with the keys or the mouse, and tells which part of a frame
 * a cell belongs to. A hit code from frame_hit_test becomes a set of edges through edges_of_hit,
 * and those edges say what a sizing drags. The work happens in run, a message loop of its own:
 * keys and mouse events change the offset in a Move, and place turns that offset into a
 * SetWindowPos. The loop ends on Return without the mouse, on Escape, on release of the button,
 * when the window is gone or on a quit message.
 */
#include "platform/user/window_mover.h"

#include <algorithm>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// Three columns is the least width at which window_frame still shows the side columns.
constexpr LONG MIN_WIDTH = 3 * CELL_WIDTH;
constexpr LONG MIN_HEIGHT = 2 * CELL_HEIGHT;

struct Move {
    HWND hwnd;
    bool withMouse;
    unsigned edges;
    POINT pressed;
    RECT start;      // the window's rectangle in its parent's client coordinates (the screen's)
    POINT offset{};  // how far the edges have gone, in pixels
    bool done = false;
};

void place(Move& move, LONG dx, LONG dy) {
    move.offset = {dx, dy};
    // Every step starts again from the first rectangle with the total offset, so the limits below
    // do not add up errors. A window 90 wide whose right edge is dragged by -80 stops at 27; back
    // at -60 it is 30 wide, and the edge is under the pointer again.
    RECT rect = move.start;
    if (move.edges == EDGE_ALL) {
        SetWindowPos(move.hwnd, 0, rect.left + dx, rect.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    if (move.edges & EDGE_LEFT) {
        // The limit acts on the dragged edge alone, so the opposite edge stays put when the window
        // reaches its least size.
        rect.left = std::min(rect.left + dx, rect.right - MIN_WIDTH);
    }
    if (move.edges & EDGE_RIGHT) {
        rect.right = std::max(rect.right + dx, rect.left + MIN_WIDTH);
    }
    if (move.edges & EDGE_TOP) {
        rect.top = std::min(rect.top + dy, rect.bottom - MIN_HEIGHT);
    }
    if (move.edges & EDGE_BOTTOM) {
        rect.bottom = std::max(rect.bottom + dy, rect.top + MIN_HEIGHT);
    }
    SetWindowPos(move.hwnd, 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void on_key(Move& move, const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) {
        return;
    }
    LONG x = move.offset.x;
    LONG y = move.offset.y;
    // In a mouse move every key but Escape becomes 0 and so does nothing; arrows and Return would
    // otherwise disturb the drag.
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
            // An offset of zero puts the starting rectangle back, which undoes the move.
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
    // Uses the screen position of the message, since client coordinates would shift along with the
    // window being moved. The release is placed too, so the last position counts.
    place(move, msg.pt.x - move.pressed.x, msg.pt.y - move.pressed.y);
    move.done = msg.message == WM_LBUTTONUP;
}

// Keys and mouse events belong to the move while it lasts; everything else is dispatched, so
// sockets and timers go on. The window may be destroyed by any of it: the loop then ends.
void run(HWND hwnd, bool withMouse, unsigned edges, POINT pressed) {
    Window* window = find_window(hwnd);
    // A maximized or minimized window has its place set by its state. No edges means the hit was
    // not on a sizing border.
    if (window == nullptr || window->show != ShowState::Normal || edges == 0) {
        return;
    }
    Move move{hwnd, withMouse, edges, pressed, window->rect};
    if (withMouse) {
        // Keeps mouse events coming to this window when the pointer leaves it.
        SetCapture(hwnd);
    }
    MSG msg{};
    while (!move.done && IsWindow(hwnd)) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The quit message has been taken from the queue here, so it is posted again for the
            // program's own loop to see.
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
    // A dispatched message may have given the capture to another window, which must then keep it.
    if (withMouse && GetCapture() == hwnd) {
        ReleaseCapture();
    }
}

}  // namespace

bool on_caption(HWND hwnd, int column, int row) {
    Window* window = find_window(hwnd);
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so a plain non-zero test would take
    // any bordered window for a captioned one.
    if (window == nullptr || (window->style & WS_CAPTION) != WS_CAPTION ||
        !window_frame(hwnd).vertical) {
        return false;
    }
    display::CellRect cells = window_cells(hwnd);
    // The right edge is exclusive, so the last column is right - 1. Both corners are left out and
    // can serve for sizing.
    return row == cells.top && column > cells.left && column < cells.right - 1;
}

WPARAM frame_hit_test(HWND hwnd, int column, int row) {
    // Asked first, so in a captioned window the top row gives HTCAPTION except at its corners, and
    // HTTOP comes only from windows without a caption.
    if (on_caption(hwnd, column, row)) {
        return HTCAPTION;
    }
    Window* window = find_window(hwnd);
    if (window == nullptr || !(window->style & WS_THICKFRAME) ||
        window->show != ShowState::Normal) {
        return 0;
    }
    Frame frame = window_frame(hwnd);
    display::CellRect cells = window_cells(hwnd);
    bool left = frame.horizontal && column == cells.left;
    bool right = frame.horizontal && column == cells.right - 1;
    bool top = frame.vertical && row == cells.top;
    bool bottom = frame.vertical && row == cells.bottom - 1;
    if (bottom) {
        return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    }
    if (top) {
        return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    }
    return left ? HTLEFT : right ? HTRIGHT : 0;
}

unsigned edges_of_hit(WPARAM hit) {
    switch (hit) {
        case HTLEFT:
            return EDGE_LEFT;
        case HTRIGHT:
            return EDGE_RIGHT;
        case HTTOP:
            return EDGE_TOP;
        case HTTOPLEFT:
            return EDGE_TOP | EDGE_LEFT;
        case HTTOPRIGHT:
            return EDGE_TOP | EDGE_RIGHT;
        case HTBOTTOM:
            return EDGE_BOTTOM;
        case HTBOTTOMLEFT:
            return EDGE_BOTTOM | EDGE_LEFT;
        case HTBOTTOMRIGHT:
            return EDGE_BOTTOM | EDGE_RIGHT;
        default:
            return 0;
    }
}

void move_window_interactively(HWND hwnd, bool withMouse, POINT pressed) {
    run(hwnd, withMouse, EDGE_ALL, pressed);
}

void size_window_interactively(HWND hwnd, bool withMouse, unsigned edges, POINT pressed) {
    // Without the mouse no edge has been picked, so the edges passed in are ignored and the arrow
    // keys move the bottom right corner.
    run(hwnd, withMouse, withMouse ? edges : EDGE_RIGHT | EDGE_BOTTOM, pressed);
}

}  // namespace zirt::platform::user
