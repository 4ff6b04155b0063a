// The window layer's own records, shared by its source files and by nothing outside user/.
//
// Re-entry rule for every file that uses these: a Window* is valid only until the next call into
// a window procedure (SendMessage, CallWindowProc, a hook). After such a call, look the window up
// again by handle with find_window; it may be gone.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/cell_grid.h"
#include "platform/user/windows.h"

namespace zirt::platform::user {

// One terminal cell, the text-mode cell, in the pixels the program computes with.
inline constexpr int CELL_WIDTH = 9;
inline constexpr int CELL_HEIGHT = 16;

// Draws a window's client area into the canvas (origin at its client corner). Built-in classes
// have one; program classes paint through WM_PAINT instead. It must not call window procedures.
using PaintHook = void (*)(HWND hwnd, zirt::display::Canvas& canvas);

struct WindowClass {
    std::string name;
    WNDCLASS info{};
    PaintHook paint = nullptr;
    bool builtIn = false;
    unsigned windows = 0;
    WORD atom = 0;
};

enum class ShowState : std::uint8_t { Normal, Minimized, Maximized };

struct Window {
    HWND hwnd = 0;
    WindowClass* windowClass = nullptr;
    WNDPROC procedure = nullptr;
    DWORD style = 0;
    std::string text;
    RECT rect{};  // in the parent's client coordinates (the screen's for top-level windows)
    RECT restoreRect{};
    ShowState show = ShowState::Normal;
    HWND parent = 0;
    HWND owner = 0;
    std::vector<HWND> children;  // bottom of the z-order first; a new child goes on top
    int id = 0;
    HMENU menu = 0;
    HINSTANCE instance = 0;
    std::vector<LONG_PTR> extra;  // one slot per 4 extra bytes
    HANDLE font = 0;
    bool destroying = false;
    bool acceptsFiles = false;  // DragAcceptFiles
    // Shown after the text in the caption: " - [title]" of a maximized MDI child of a frame.
    std::string joinedTitle;
    bool needsPaint = false;
    int scrollFirst = 0;
    int scrollVisible = 0;
    int scrollTotal = 0;
};

WindowClass* find_class(LPCSTR name);
void register_builtin_class(const WNDCLASS& info, PaintHook paint);
void ensure_builtin_classes();

// Handles below this are never issued: 1 is HWND_BOTTOM in SetWindowPos.
inline constexpr HWND FIRST_HWND = 0x0010;
// The window of each handle, null for none, owned by window_tree.cpp. A plain array of constant
// initialization, so that it is there before any constructor runs and after every destructor;
// pages of handles never issued stay untouched.
extern constinit Window* windowSlots[0x10000];

// Counts changes to any window's rectangle, show state, style, menu or parent, and windows made
// and destroyed: a rectangle worked out up the chain of parents under the same count still holds.
inline unsigned long geometryChanges = 0;
inline void note_geometry_change() {
    ++geometryChanges;
}

// Inline: every message sent looks its window up.
inline Window* find_window(HWND hwnd) {
    return hwnd < FIRST_HWND ? nullptr : windowSlots[hwnd];
}
// A window that a child or z-order list names: such lists hold live windows only, so a miss is a
// broken invariant and stops the program rather than touch freed state.
Window& live_window(HWND hwnd);
// Top-level windows, bottom of the z-order first.
const std::vector<HWND>& top_level_windows();
// Moves a window to the top of its siblings.
void bring_to_top(HWND hwnd);

// WM_SIZE of the given kind with the client size, then WM_MOVE with the client corner.
void send_size_and_move(HWND hwnd, WPARAM kind);
// Maximizes, minimizes or restores without changing visibility; sends WM_SIZE and WM_MOVE.
void set_show_state(HWND hwnd, ShowState state);
// After the area a window lives in (the screen, or its parent's client area) has changed size: a
// maximized window takes all of it again; a top-level icon goes back to the bottom row; a restored
// window whose right or bottom edge now lies outside moves left and up as far as it must to fit,
// never past the area's left and top edges, and keeps its size. The restored place of a maximized
// or minimized window is kept in the area the same way. A window that fits stays where it is.
void fit_into_area(HWND hwnd);

// True when the window and all its ancestors are visible (and none is minimized, for children).
bool is_shown(HWND hwnd);
// True when the window and all its ancestors are enabled.
bool is_effectively_enabled(HWND hwnd);

// Geometry in screen pixels of the window's outer rectangle and of its client area.
RECT screen_rect(HWND hwnd);
RECT client_screen_rect(HWND hwnd);
// The same in cells, as drawn: edges rounded to the nearest cell boundary.
zirt::display::CellRect window_cells(HWND hwnd);
zirt::display::CellRect client_cells(HWND hwnd);
// Which of the frame's edges a window shows (one cell each).
struct Frame {
    bool horizontal = false;  // left and right columns
    bool vertical = false;    // top and bottom rows
};
Frame window_frame(HWND hwnd);
bool has_frame_style(DWORD style);

// Focus bookkeeping when windows go away.
void forget_focus_within(HWND dying);
void forget_timers_of(HWND hwnd);
void forget_posted_messages_of(HWND hwnd);

// Marks the screen as needing a redraw at the next idle moment.
void request_redraw();

}  // namespace zirt::platform::user

namespace zirt::platform::user {

// WM_GETTEXT's answer: at most size - 1 bytes of `text` and a terminator into `buffer`; the count.
LRESULT copy_text_out(std::string_view text, WPARAM size, LPARAM buffer);

// Flags the window for a WM_PAINT and the screen for a redraw.
void invalidate_window(HWND hwnd);

// What a scrolling control tells the frame about its vertical scroll position, for the indicator
// drawn in the right frame column of a WS_VSCROLL window.
struct ScrollBarState {
    int first = 0;
    int visible = 0;
    int total = 0;
};
void set_scroll_state(HWND hwnd, const ScrollBarState& state);
ScrollBarState scroll_state(HWND hwnd);

// A paint hook reports where its caret is, in the canvas's coordinates; the terminal cursor is put
// there when the window has the focus.
void report_caret(HWND hwnd, const zirt::display::Canvas& canvas, int column, int row);

}  // namespace zirt::platform::user

namespace zirt::platform::user {

// Each file's part of reset_window_system.
void reset_classes();
void reset_queue();
void reset_timers();
void reset_focus();
void reset_input();
void reset_painter();
void reset_io_sources();

}  // namespace zirt::platform::user
