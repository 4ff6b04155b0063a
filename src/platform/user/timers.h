// Timers on the tick clock. A timer is due when its period has passed since it was set or last
// fired; WM_TIMER is produced only when no other message waits, and one WM_TIMER is produced per
// due timer however late it is. DispatchMessage of a WM_TIMER calls the timer's callback when it
// has one (with the window, WM_TIMER, the id and the tick count), else the window's procedure.
#pragma once

#include "platform/types.h"
#include "platform/user/messages.h"

// Returns the id (non-zero) or 0 on failure. Setting a timer of the same window and id again
// replaces it. A window of 0 makes a timer whose id is chosen by the layer: a 16-bit id (WM_TIMER
// carries it in wParam) that no other window-less timer holds.
UINT SetTimer(HWND hwnd, UINT id, UINT milliseconds, TIMERPROC callback);
BOOL KillTimer(HWND hwnd, UINT id);
