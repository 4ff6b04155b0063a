// Seams for the tests: putting the window system back to its first state, and drawing the screen
// on demand instead of at the frame rate.
#pragma once

#include "platform/display/cell_grid.h"

namespace zirt::platform {

// Destroys every window (with the usual messages), then forgets posted messages, timers, pending
// input, the focus, the capture, I/O sources and the classes the program registered.
void reset_window_system();

// Looks at the operating system now (sockets, the terminal) instead of at the next of the loop's
// regular looks; true when a message is then waiting.
bool look_for_input_now();

// Draws the screen now, whatever the frame rate, presents it to the backend and returns it.
const display::CellGrid& draw_screen_now();

}  // namespace zirt::platform
