// Moving a window by hand: the loop behind WM_SYSCOMMAND SC_MOVE. Only user/ includes this.
#pragma once

#include "platform/user/messages.h"

namespace zirt::platform::user {

// Runs a nested loop that moves the window until the person is done, dispatching every other
// message meanwhile. With the mouse (the button went down on the caption at `pressed`, screen
// pixels) the window follows the pointer until the button goes up; with the keyboard each arrow
// key moves it one cell and Enter ends. Escape puts it back where it was. Every step sends
// WM_MOVE. A maximized or minimized window does not move.
void move_window_interactively(HWND hwnd, bool withMouse, POINT pressed);

// True when a press at this screen cell lands on the window's caption (its top frame row).
bool on_caption(HWND hwnd, int column, int row);

}  // namespace zirt::platform::user
