// The session window: class "ZIRT_SESSION", an MDI child holding one session and its two panes.
#pragma once

#include "platform/api.h"

LRESULT session_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
