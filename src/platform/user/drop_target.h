// Which windows take dropped files and which one a drop from the backend reaches. Only user/ and
// shellapi/ include this.
#pragma once

#include <string>
#include <vector>

#include "platform/user/messages.h"

namespace zirt::platform::user {

void set_accepts_files(HWND hwnd, bool accept);
bool accepts_files(HWND hwnd);
// The window under the screen cell, or the focus when column is negative, or its nearest ancestor
// that accepts files; 0 when none does.
HWND drop_target(int column, int row);

}  // namespace zirt::platform::user

namespace zirt::platform::shell {

// Posts WM_DROPFILES with a new HDROP holding the paths, in order. The receiver owns the drop and
// ends it with DragFinish.
void deliver_dropped_files(HWND target, std::vector<std::string> paths);
void reset_drops();

}  // namespace zirt::platform::shell
