// The frame window: class "ZIRT", title "ZIRT", with the MDI client in which the session windows
// live.
#pragma once

#include "platform/api.h"

// Makes the focus strip's brushes, then the frame (normal or maximized, at `appPosition`, with
// `frameMenu`) into `hwndFrame`; whether there is one.
bool create_frame_window();

LRESULT frame_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
