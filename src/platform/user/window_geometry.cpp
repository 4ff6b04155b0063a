// Window geometry: rectangles in pixels and in cells, moving, sizing and showing.
#include <algorithm>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/paint_store.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// An icon: the title on one row, this many cells wide.
constexpr int ICON_COLUMNS = 20;

// The nearest cell boundary, rounding halves up, for negative positions too.
int round_to_cells(LONG pixels, int cell) {
    // The half cell added turns rounding into a division downwards. C++ division cuts towards
    // zero, so negative values take their own branch: with cells 16 high, 8 gives 1, -8 gives 0
    // and -9 gives -1.
    LONG shifted = pixels + cell / 2;
    return static_cast<int>(shifted >= 0 ? shifted / cell : -((-shifted + cell - 1) / cell));
}

// A WS_CHILD window shows no menu bar even if its record holds a menu.
bool has_menu_bar(const Window& window) {
    return window.menu != 0 && !(window.style & WS_CHILD);
}

LPARAM size_lparam(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // Each half of the lParam is a WORD. The cap at 0x7FFF keeps a size positive for a procedure
    // that reads the half as a signed 16-bit number.
    auto clamp = [](LONG value) { return static_cast<WORD>(std::clamp<LONG>(value, 0, 0x7FFF)); };
    return MAKELPARAM(clamp(client.right), clamp(client.bottom));
}

// A window laid out again loses what the program painted into it.
void send_size(HWND hwnd, WPARAM kind) {
    // Forgotten before the message goes out, so that what the handler paints in answer to WM_SIZE
    // is not dropped with the old fills.
    forget_fills(hwnd);
    SendMessage(hwnd, WM_SIZE, kind, size_lparam(hwnd));
}

// Reports the client corner, not the window's own corner. The window is looked up here because the
// WM_SIZE sent just before may have destroyed it.
void send_move(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return;
    }
    RECT client = client_screen_rect(hwnd);
    POINT corner{client.left, client.top};
    // For a child the corner is given in the parent's client coordinates. A negative one travels
    // as 16-bit two's complement: -9 becomes 0xFFF7.
    if (window->parent != 0) {
        ScreenToClient(window->parent, &corner);
    }
    SendMessage(hwnd, WM_MOVE, 0,
                MAKELPARAM(static_cast<WORD>(corner.x), static_cast<WORD>(corner.y)));
}

// The rectangle a maximized window takes: all of its parent's client area (the screen for a
// top-level window), with its frame just outside, as the original platform places it.
RECT maximized_rect(const Window& window) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (window.parent != 0) {
        GetClientRect(window.parent, &area);
    }
    // On a screen of 720 by 400 a framed window gets -9, -16, 729, 416. client_screen_rect takes
    // the frame off again, which leaves the full 720 by 400, less one row for a menu bar.
    if (has_frame_style(window.style)) {
        area.left -= CELL_WIDTH;
        area.right += CELL_WIDTH;
        area.top -= CELL_HEIGHT;
        area.bottom += CELL_HEIGHT;
    }
    return area;
}

// Icons line up along the bottom of the parent's client area (the screen for top-level windows).
RECT icon_rect(const Window& window) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (window.parent != 0) {
        GetClientRect(window.parent, &area);
    }
    // One row high and 20 * 9 = 180 pixels wide: in an area 400 high this is 0, 384, 180, 400.
    return {0, area.bottom - CELL_HEIGHT, ICON_COLUMNS * CELL_WIDTH, area.bottom};
}

// The area a window lives in: its parent's client area, or the screen.
RECT parent_area(const Window& window) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (window.parent != 0) {
        GetClientRect(window.parent, &area);
    }
    return area;
}

// The rectangle moved left and up as far as its right and bottom edges must to lie in the area,
// but not past the area's left and top edges; never moved right or down.
RECT moved_into(const RECT& rect, const RECT& area) {
    auto axis = [](LONG from, LONG size, LONG first, LONG end) {
        // With an area from 0 to 720, a window 200 wide at 600 goes to 520. One 900 wide at 50
        // goes to 0, since 720 - 900 lies before the area's edge. One 900 wide at -30 stays,
        // because the outer min refuses to move it right.
        return from + size <= end ? from : std::min(from, std::max(first, end - size));
    };
    LONG width = rect.right - rect.left;
    LONG height = rect.bottom - rect.top;
    LONG left = axis(rect.left, width, area.left, area.right);
    LONG top = axis(rect.top, height, area.top, area.bottom);
    return {left, top, left + width, top + height};
}

bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The one place where showing and hiding happen. A window already in the wanted state gets no
// WM_SHOWWINDOW, so repeated calls are silent.
void set_visible(HWND hwnd, bool visible) {
    Window* window = find_window(hwnd);
    if (window == nullptr || ((window->style & WS_VISIBLE) != 0) == visible) {
        return;
    }
    // Sent before the style bit changes, so the handler still finds the old state in WS_VISIBLE.
    SendMessage(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    window = find_window(hwnd);
    if (window == nullptr) {
        return;
    }
    if (visible) {
        window->style |= WS_VISIBLE;
        invalidate_window(hwnd);
    } else {
        window->style &= ~WS_VISIBLE;
        // Neither a hidden window nor anything inside it may keep the focus.
        forget_focus_within(hwnd);
    }
    request_redraw();
}

}  // namespace

void send_size_and_move(HWND hwnd, WPARAM kind) {
    send_size(hwnd, kind);
    send_move(hwnd);
}

// Records the new state and rectangle completely before any message goes out, so that handlers see
// a consistent window. Asking for the present state does nothing and sends nothing.
void set_show_state(HWND hwnd, ShowState state) {
    Window* window = find_window(hwnd);
    if (window == nullptr || window->show == state) {
        return;
    }
    // Saved only on leaving the normal state. Going from maximized to minimized must not overwrite
    // the restored place with the maximized rectangle.
    if (window->show == ShowState::Normal) {
        window->restoreRect = window->rect;
    }
    window->show = state;
    // Both bits are dropped first and at most one is set again below, which keeps the style in
    // step with `show`.
    window->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    note_geometry_change();
    switch (state) {
        case ShowState::Normal:
            window->rect = window->restoreRect;
            break;
        case ShowState::Maximized:
            window->style |= WS_MAXIMIZE;
            window->rect = maximized_rect(*window);
            break;
        case ShowState::Minimized:
            window->style |= WS_MINIMIZE;
            window->rect = icon_rect(*window);
            forget_focus_within(hwnd);
            break;
    }
    invalidate_window(hwnd);
    WPARAM kind = state == ShowState::Maximized   ? SIZE_MAXIMIZED
                  : state == ShowState::Minimized ? SIZE_MINIMIZED
                                                  : SIZE_RESTORED;
    // Last, because the handlers may destroy the window; the record is not touched afterwards.
    send_size_and_move(hwnd, kind);
}

void fit_into_area(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return;
    }
    RECT area = parent_area(*window);
    if (window->show == ShowState::Normal) {
        RECT moved = moved_into(window->rect, area);
        if (!same_rect(moved, window->rect)) {
            // Goes through SetWindowPos so that restoreRect follows and the program gets its
            // WM_MOVE. SWP_NOSIZE makes the zero width and height ignored.
            SetWindowPos(hwnd, 0, moved.left, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        return;
    }
    // Moved even when the window itself stays put, so that a later restore lands inside the
    // changed area.
    window->restoreRect = moved_into(window->restoreRect, area);
    RECT place =
        window->show == ShowState::Maximized ? maximized_rect(*window) : icon_rect(*window);
    if (window->show == ShowState::Minimized && window->parent != 0) {
        return;  // the icons of a parent's children are lined up by the parent
    }
    if (!same_rect(place, window->rect)) {
        window->rect = place;
        note_geometry_change();
        invalidate_window(hwnd);
        // An icon takes its new place without messages: its client area is empty before and after.
        if (window->show == ShowState::Maximized) {
            send_size_and_move(hwnd, SIZE_MAXIMIZED);
        }
    }
}

bool has_frame_style(DWORD style) {
    return (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0;
}

// Works up the chain of parents: a child's rectangle is shifted by its parent's client corner,
// which client_screen_rect gets by calling back here for the parent. With that corner at 27, 48 a
// child at 10, 20 lies at 37, 68 on the screen. An unknown handle gives an empty rectangle at 0,
// 0.
RECT screen_rect(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return {};
    }
    RECT rect = window->rect;
    if (window->parent != 0) {
        RECT origin = client_screen_rect(window->parent);
        rect.left += origin.left;
        rect.right += origin.left;
        rect.top += origin.top;
        rect.bottom += origin.top;
    }
    return rect;
}

namespace {

display::CellRect cells_of(const RECT& rect) {
    // Each edge is rounded by itself, so windows that share a pixel edge share a cell edge too.
    // The width in cells therefore depends on the position: 14 pixels cover two cells from 0 but
    // only one from 5.
    return {round_to_cells(rect.left, CELL_WIDTH), round_to_cells(rect.top, CELL_HEIGHT),
            round_to_cells(rect.right, CELL_WIDTH), round_to_cells(rect.bottom, CELL_HEIGHT)};
}

// From the window's screen rectangle at hand: working it out again for the frame would do so for
// every window above too, twice at each level.
Frame frame_of(const Window& window, const RECT& screen) {
    if (!has_frame_style(window.style) || window.show == ShowState::Minimized) {
        return {};
    }
    display::CellRect cells = cells_of(screen);
    // Each direction is judged separately and needs three cells: one for each edge and at least
    // one left between them.
    return {cells.right - cells.left >= 3, cells.bottom - cells.top >= 3};
}

}  // namespace

display::CellRect window_cells(HWND hwnd) {
    return cells_of(screen_rect(hwnd));
}

Frame window_frame(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window == nullptr ? Frame{} : frame_of(*window, screen_rect(hwnd));
}

// Starts from the outer rectangle and takes off the frame, then the menu row. A framed top-level
// window at 0, 0, 180, 160 with a menu has the client area 9, 32, 171, 144.
RECT client_screen_rect(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return {};
    }
    RECT rect = screen_rect(hwnd);
    if (window->show == ShowState::Minimized) {
        // An icon has an empty client area at its corner, so its client size is reported as 0 by
        // 0.
        return {rect.left, rect.top, rect.left, rect.top};
    }
    Frame frame = frame_of(*window, rect);
    if (frame.horizontal) {
        rect.left += CELL_WIDTH;
        rect.right -= CELL_WIDTH;
    }
    if (frame.vertical) {
        rect.top += CELL_HEIGHT;
        rect.bottom -= CELL_HEIGHT;
    }
    if (has_menu_bar(*window)) {
        rect.top += CELL_HEIGHT;
    }
    // Keeps the size from going negative: the menu row is taken off even when the window has no
    // height, which would put the bottom above the top.
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    return rect;
}

display::CellRect client_cells(HWND hwnd) {
    return cells_of(client_screen_rect(hwnd));
}

// One lookup a level: every look for a paint message asks this of the window it would paint.
bool is_shown(HWND hwnd) {
    Window* window = find_window(hwnd);
    while (window != nullptr) {
        // A window being destroyed counts as hidden, so no WM_PAINT goes to it or to its children.
        if (!(window->style & WS_VISIBLE) || window->destroying) {
            return false;
        }
        // Reached before any test of the window's own minimized state: a top-level icon is still
        // shown, and only a minimized parent hides what is inside it.
        if (window->parent == 0) {
            return true;
        }
        Window* parent = find_window(window->parent);
        if (parent == nullptr || parent->show == ShowState::Minimized) {
            return false;
        }
        window = parent;
    }
    return false;
}

bool is_effectively_enabled(HWND hwnd) {
    for (Window* window = find_window(hwnd); window != nullptr;
         window = find_window(window->parent)) {
        if (window->style & WS_DISABLED) {
            return false;
        }
    }
    // The loop also ends at once for an unknown handle, which must not pass for an enabled window.
    return find_window(hwnd) != nullptr;
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

void GetClientRect(HWND hwnd, RECT* rect) {
    if (rect == nullptr) {
        return;
    }
    // Only the size is kept; the left and top are 0 by definition. An unknown handle gives an
    // empty rectangle.
    RECT client = client_screen_rect(hwnd);
    *rect = {0, 0, client.right - client.left, client.bottom - client.top};
}

void GetWindowRect(HWND hwnd, RECT* rect) {
    if (rect != nullptr) {
        *rect = screen_rect(hwnd);
    }
}

// A negative width or height is taken as 0: such a window is laid out with no room.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    RECT old = window->rect;
    // A reference into the record, valid only until the first message. Everything needed later is
    // worked out before set_visible is called.
    RECT& rect = window->rect;
    note_geometry_change();
    // The move carries the old size along, and the sizing below then measures from the new corner.
    // From 10, 10, 110, 60 to position 20, 20 with size 50 by 30: first 20, 20, 120, 70, then 20,
    // 20, 70, 50.
    if (!(flags & SWP_NOMOVE)) {
        rect = {x, y, x + (old.right - old.left), y + (old.bottom - old.top)};
    }
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + std::max(width, 0);
        rect.bottom = rect.top + std::max(height, 0);
    }
    // Moving a maximized window or an icon leaves its restored place alone.
    if (window->show == ShowState::Normal) {
        window->restoreRect = rect;
    }
    bool moved = rect.left != old.left || rect.top != old.top;
    bool sized = (rect.right - rect.left) != (old.right - old.left) ||
                 (rect.bottom - rect.top) != (old.bottom - old.top);
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOP) {
            bring_to_top(hwnd);
        }
    }
    if (moved || sized) {
        invalidate_window(hwnd);
    }
    if (flags & SWP_SHOWWINDOW) {
        set_visible(hwnd, true);
    } else if (flags & SWP_HIDEWINDOW) {
        set_visible(hwnd, false);
    }
    if (sized) {
        // WM_SHOWWINDOW may have destroyed the window, so neither `window` nor `rect` can be used
        // here.
        Window* now = find_window(hwnd);
        WPARAM kind =
            now != nullptr && now->show == ShowState::Maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        send_size(hwnd, kind);
    }
    // Only what changed is reported, and WM_SIZE goes before WM_MOVE as in send_size_and_move.
    if (moved) {
        send_move(hwnd);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    // The repaint flag is ignored: SetWindowPos invalidates the window whenever it moved or
    // changed size.
    return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER);
}

BOOL ShowWindow(HWND hwnd, int command) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    // This and the next line read the record before the messages below can free it. The result is
    // the window's own earlier WS_VISIBLE bit, whatever its ancestors show.
    BOOL wasVisible = (window->style & WS_VISIBLE) ? TRUE : FALSE;
    bool topLevel = window->parent == 0;
    // Only top-level windows are activated. SW_SHOWMINIMIZED activates while SW_MINIMIZE does not,
    // though both end in the same state.
    bool activate = topLevel && command != SW_HIDE && command != SW_SHOWNA &&
                    command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE &&
                    command != SW_MINIMIZE;
    switch (command) {
        case SW_HIDE:
            set_visible(hwnd, false);
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWNOACTIVATE:
            // Shown first, then given its state, so the program gets WM_SHOWWINDOW before WM_SIZE
            // and WM_MOVE.
            set_visible(hwnd, true);
            set_show_state(hwnd, ShowState::Normal);
            break;
        case SW_SHOWMAXIMIZED:
            set_visible(hwnd, true);
            set_show_state(hwnd, ShowState::Maximized);
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            set_visible(hwnd, true);
            set_show_state(hwnd, ShowState::Minimized);
            break;
        default:  // SW_SHOW, SW_SHOWNA
            set_visible(hwnd, true);
            break;
    }
    if (activate && IsWindow(hwnd)) {
        SetActiveWindow(hwnd);
    }
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    // Asks about the ancestors too: a child with WS_VISIBLE set inside a hidden parent is not
    // visible.
    return is_shown(hwnd) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window != nullptr && window->show == ShowState::Minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window != nullptr && window->show == ShowState::Maximized ? TRUE : FALSE;
}

void ClientToScreen(HWND hwnd, POINT* point) {
    if (point == nullptr) {
        return;
    }
    RECT client = client_screen_rect(hwnd);
    point->x += client.left;
    point->y += client.top;
}

void ScreenToClient(HWND hwnd, POINT* point) {
    if (point == nullptr) {
        return;
    }
    RECT client = client_screen_rect(hwnd);
    point->x -= client.left;
    point->y -= client.top;
}

void UpdateWindow(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window != nullptr && window->needsPaint && is_shown(hwnd)) {
        // Cleared before the message: an invalidation made while painting then stays and brings
        // another WM_PAINT, and the record is not touched after the handler may have freed it. A
        // hidden window keeps its flag until it is shown.
        window->needsPaint = false;
        SendMessage(hwnd, WM_PAINT, 0, 0);
    }
}

// The whole window is repainted whatever the rectangle: the screen is drawn from window state.
void InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    if (IsWindow(hwnd)) {
        invalidate_window(hwnd);
    } else if (hwnd == 0) {
        // Without a window the screen is only drawn again; no window is flagged for WM_PAINT.
        request_redraw();
    }
}

void ValidateRect(HWND hwnd, const RECT*) {
    if (Window* window = find_window(hwnd)) {
        // Takes back the pending WM_PAINT only; a screen redraw already requested still happens.
        window->needsPaint = false;
    }
}
