// What programs painted with FillRect, kept per window for the screen painter. Only user/ includes
// this.
#pragma once

#include "platform/display/cell_grid.h"
#include "platform/user/messages.h"

namespace zirt::platform::user {

// Draws the window's kept fills; the canvas's origin is the grid's, its clip what may be covered.
void draw_fills(HWND hwnd, zirt::display::Canvas& canvas);
// The window was laid out again or is going away: its fills are gone.
void forget_fills(HWND hwnd);
void reset_painting();

}  // namespace zirt::platform::user
