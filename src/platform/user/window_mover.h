// Moving and sizing a window by hand: the loop behind WM_SYSCOMMAND SC_MOVE and SC_SIZE. Only
// user/ includes this.
#pragma once

#include "platform/user/messages.h"

namespace zirt::platform::user {

// The edges a sizing loop moves; moving a window moves all four.
enum Edge : unsigned {
    EDGE_LEFT = 1,
    EDGE_TOP = 2,
    EDGE_RIGHT = 4,
    EDGE_BOTTOM = 8,
    EDGE_ALL = 15,
};

// Runs a nested loop that moves the window until the person is done, dispatching every other
// message meanwhile. With the mouse (the button went down on the caption at `pressed`, screen
// pixels) the window follows the pointer until the button goes up; with the keyboard each arrow
// key moves it one cell and Enter ends. Escape puts it back where it was. Every step sends
// WM_MOVE. A maximized or minimized window does not move.
void move_window_interactively(HWND hwnd, bool withMouse, POINT pressed);
// The same for sizing: the given edges follow the pointer, or with the keyboard the right and
// bottom edges follow the arrow keys. A window keeps at least three columns and two rows.
void size_window_interactively(HWND hwnd, bool withMouse, unsigned edges, POINT pressed);

// True when a press at this screen cell lands on the window's caption (its top frame row).
bool on_caption(HWND hwnd, int column, int row);
// What a press at this screen cell outside the client area hits: HTCAPTION, one of the sizing
// edges of a restored WS_THICKFRAME window (HTLEFT to HTBOTTOMRIGHT), or 0.
WPARAM frame_hit_test(HWND hwnd, int column, int row);
// The edges of an HTLEFT to HTBOTTOMRIGHT hit, 0 for anything else.
unsigned edges_of_hit(WPARAM hit);

}  // namespace zirt::platform::user
