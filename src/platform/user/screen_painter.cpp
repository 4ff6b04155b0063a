// Painting: WM_PAINT for invalidated windows, and drawing the window tree into the screen grid.
//
// The screen is drawn from window state, never from what the program painted before: frames and
// captions by this file, the inside of the built-in controls by their paint hooks. Drawing never
// calls a window procedure, so it is safe at any moment.

#include <algorithm>
#include <deque>
#include <optional>

#include "platform/display/backend.h"
#include "platform/display/glyphs.h"
#include "platform/kernel/tick_clock.h"
#include "platform/user/input.h"
#include "platform/user/looks.h"
#include "platform/user/menu_internal.h"
#include "platform/user/paint_store.h"
#include "platform/user/queue_internal.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

using display::Canvas;
using display::CellGrid;
using display::CellRect;
using display::Style;

// The drawing rate, on the tick clock (a test clock makes frames fall due as it moves).
constexpr DWORD FRAME_MILLISECONDS = 16;

struct PainterState {
    std::deque<HWND> paintQueue;
    bool redrawRequested = true;
    bool drawn = false;
    DWORD lastDrawn = 0;  // on the tick clock, once drawn
    CellGrid grid;
    std::optional<std::pair<int, int>> caret;
};

// Inlined: the busy loop's empty PeekMessage reads it several times.
[[gnu::always_inline]] inline PainterState& state() {
    static PainterState instance;
    return instance;
}

bool is_active(HWND hwnd) {
    return GetActiveWindow() == hwnd || IsChild(hwnd, GetFocus());
}

void draw_caption(HWND hwnd, Canvas& canvas, const CellRect& cells) {
    Window* window = find_window(hwnd);
    int width = cells.right - cells.left;
    if (window->text.empty() || width < 5) {
        return;
    }
    std::u32string title(1, U' ');
    title.append(display::decode_text(window->text + window->joinedTitle));
    title.push_back(U' ');
    if (static_cast<int>(title.size()) > width - 4) {
        title.resize(static_cast<size_t>(width - 4));
    }
    Style style = looks::FRAME;
    if (is_active(hwnd)) {
        style = looks::ACTIVE_FRAME;
        style.attributes |= display::ATTR_REVERSE;
    }
    canvas.text(cells.left + 2, cells.top, title, style);
}

void draw_scroll_indicator(const Window& window, Canvas& canvas, const CellRect& cells) {
    int track = cells.bottom - cells.top - 2;
    if (window.scrollTotal <= window.scrollVisible || track < 1) {
        return;
    }
    int thumb = std::max(1, track * window.scrollVisible / window.scrollTotal);
    int span = std::max(1, window.scrollTotal - window.scrollVisible);
    int at = (track - thumb) * std::min(window.scrollFirst, span) / span;
    canvas.fill({cells.right - 1, cells.top + 1 + at, cells.right, cells.top + 1 + at + thumb},
                U'█', looks::TEXT);
}

void draw_frame(HWND hwnd, Canvas& canvas, const CellRect& cells) {
    Window* window = find_window(hwnd);
    Frame frame = window_frame(hwnd);
    bool active = is_active(hwnd);
    Style style = active ? looks::ACTIVE_FRAME : looks::FRAME;
    display::Lines lines = active ? display::Lines::Double : display::Lines::Single;
    display::BoxGlyphs glyphs = display::box_glyphs(lines);
    if (frame.horizontal && frame.vertical) {
        canvas.box(cells, style, lines);
    } else if (frame.vertical) {
        canvas.fill({cells.left, cells.top, cells.right, cells.top + 1}, glyphs.horizontal, style);
        canvas.fill({cells.left, cells.bottom - 1, cells.right, cells.bottom}, glyphs.horizontal,
                    style);
    } else if (frame.horizontal) {
        canvas.fill({cells.left, cells.top, cells.left + 1, cells.bottom}, glyphs.vertical, style);
        canvas.fill({cells.right - 1, cells.top, cells.right, cells.bottom}, glyphs.vertical,
                    style);
    }
    if (frame.vertical && (window->style & WS_CAPTION) == WS_CAPTION) {
        draw_caption(hwnd, canvas, cells);
    }
    if (frame.horizontal && (window->style & WS_VSCROLL)) {
        draw_scroll_indicator(*window, canvas, cells);
    }
}

void draw_icon(HWND hwnd, Canvas& canvas, const CellRect& cells) {
    Window* window = find_window(hwnd);
    canvas.fill({cells.left, cells.top, cells.right, cells.top + 1}, U' ', looks::ICON);
    canvas.text(cells.left + 1, cells.top, display::decode_text(window->text), looks::ICON);
}

// Dialogs and message boxes stand over the windows behind them: pop-up windows with a frame.
bool casts_shadow(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr || !(window->style & WS_VISIBLE) || !(window->style & WS_POPUP) ||
        window->destroying || window->show == ShowState::Minimized) {
        return false;
    }
    Frame frame = window_frame(hwnd);
    return frame.horizontal && frame.vertical;
}

// Frames and captions are drawn in screen coordinates; a paint hook gets a canvas whose origin is
// its client corner. `clip` is what the ancestors leave visible.
void draw_window(HWND hwnd, CellGrid& grid, const CellRect& clip) {
    Window* window = find_window(hwnd);
    if (window == nullptr || !(window->style & WS_VISIBLE) || window->destroying) {
        return;
    }
    CellRect cells = window_cells(hwnd);
    Canvas area(grid, clip.intersect(cells), 0, 0);
    if (area.clip().empty()) {
        return;
    }
    area.fill(cells, U' ', looks::TEXT);
    if (window->show == ShowState::Minimized) {
        draw_icon(hwnd, area, cells);
        return;
    }
    // The client first: a control's paint hook may update what its frame shows (the scroll
    // indicator).
    CellRect client = clip.intersect(client_cells(hwnd));
    if (window->windowClass->paint != nullptr && !client.empty()) {
        CellRect corner = client_cells(hwnd);
        Canvas local(grid, client, corner.left, corner.top);
        window->windowClass->paint(hwnd, local);
    }
    draw_frame(hwnd, area, cells);
    draw_menu_bar(hwnd, grid, clip);
    if (client.empty()) {
        return;
    }
    // What the program painted lies over the children unless the window clips them.
    Canvas painted(grid, client, 0, 0);
    bool clipsChildren = (window->style & WS_CLIPCHILDREN) != 0;
    if (clipsChildren) {
        draw_fills(hwnd, painted);
    }
    for (HWND child : std::vector<HWND>(window->children)) {
        draw_window(child, grid, client);
    }
    if (!clipsChildren) {
        draw_fills(hwnd, painted);
    }
}

}  // namespace

void invalidate_window(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return;
    }
    if (!window->needsPaint) {
        window->needsPaint = true;
        state().paintQueue.push_back(hwnd);
    }
    request_redraw();
}

bool paint_waiting() {
    return !state().paintQueue.empty();
}

// One WM_PAINT per invalidation: the flag is cleared as the message is made, so a procedure that
// does not validate cannot make the loop spin.
namespace {

// Paints are nearly always taken from the front, which a deque pops at far less cost.
std::deque<HWND>::iterator erase_paint(std::deque<HWND>& queue, std::deque<HWND>::iterator at) {
    if (at == queue.begin()) {
        queue.pop_front();
        return queue.begin();
    }
    return queue.erase(at);
}

}  // namespace

bool take_paint_message(MSG* msg, HWND filter, bool remove) {
    std::deque<HWND>& queue = state().paintQueue;
    if (queue.empty()) {
        return false;
    }
    for (auto at = queue.begin(); at != queue.end();) {
        Window* window = find_window(*at);
        if (window == nullptr || !window->needsPaint) {
            at = erase_paint(queue, at);
            continue;
        }
        if ((filter != 0 && *at != filter) || !is_shown(*at)) {
            ++at;
            continue;
        }
        // Stamped by the cheap clock, taken or not: a paint is made up when asked for, not queued
        // at a time of its own (a pump between two appends to a pane takes one each time).
        *msg = {*at, WM_PAINT, 0, 0, zirt::platform::coarse_tick_count(), {}};
        if (remove) {
            window->needsPaint = false;
            erase_paint(queue, at);
        }
        return true;
    }
    return false;
}

void request_redraw() {
    state().redrawRequested = true;
}

long frame_delay() {
    PainterState& s = state();
    if (!s.redrawRequested) {
        return -1;
    }
    DWORD since = GetTickCount() - s.lastDrawn;
    return !s.drawn || since >= FRAME_MILLISECONDS ? 0
                                                   : static_cast<long>(FRAME_MILLISECONDS - since);
}

void draw_screen_if_due(bool force) {
    PainterState& s = state();
    if (!force && frame_delay() != 0) {
        return;
    }
    display::Backend& backend = display::backend();
    display::CellSize size = backend.screen_size();
    if (s.grid.size().columns != size.columns || s.grid.size().rows != size.rows) {
        s.grid.resize(size);
    }
    s.caret.reset();
    CellRect all{0, 0, size.columns, size.rows};
    Canvas(s.grid, all, 0, 0).fill(all, U' ', looks::TEXT);
    for (HWND hwnd : std::vector<HWND>(top_level_windows())) {
        draw_window(hwnd, s.grid, all);
        if (casts_shadow(hwnd)) {
            looks::draw_shadow(s.grid, window_cells(hwnd));
        }
    }
    draw_open_menu(s.grid);
    s.grid.set_cursor(s.caret ? s.caret->first : -1, s.caret ? s.caret->second : -1);
    backend.present(s.grid);
    s.grid.clear_damage();
    s.redrawRequested = false;
    s.drawn = true;
    s.lastDrawn = GetTickCount();
}

void set_scroll_state(HWND hwnd, const ScrollBarState& info) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return;
    }
    if (window->scrollFirst != info.first || window->scrollVisible != info.visible ||
        window->scrollTotal != info.total) {
        window->scrollFirst = info.first;
        window->scrollVisible = info.visible;
        window->scrollTotal = info.total;
        request_redraw();
    }
}

ScrollBarState scroll_state(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window == nullptr
               ? ScrollBarState{}
               : ScrollBarState{window->scrollFirst, window->scrollVisible, window->scrollTotal};
}

void report_caret(HWND hwnd, const Canvas& canvas, int column, int row) {
    int x = canvas.origin_column() + column;
    int y = canvas.origin_row() + row;
    if (hwnd == GetFocus() && canvas.clip().contains(x, y)) {
        state().caret = {x, y};
    }
}

void reset_painter() {
    PainterState& s = state();
    s.paintQueue.clear();
    s.caret.reset();
    s.redrawRequested = true;
    s.drawn = false;
}

}  // namespace zirt::platform::user

namespace zirt::platform {

// Test seam: draws the screen now, whatever the frame rate, and returns it.
const display::CellGrid& draw_screen_now() {
    user::draw_screen_if_due(true);
    return user::state().grid;
}

}  // namespace zirt::platform
