// The one clock of the platform: milliseconds as an unsigned 32-bit count that wraps after about
// 49.7 days. Timers and every time-out of the program are measured on it.
#pragma once

#include "platform/types.h"

DWORD GetTickCount();

namespace zirt::platform {

// GetTickCount as the system last stored it, up to a few milliseconds behind (the manual clock's
// value while that is in use): a few nanoseconds instead of a few dozen, for the loop's hot path.
DWORD coarse_tick_count();

}  // namespace zirt::platform

namespace zirt::platform {

// Test seam. While the manual clock is in use, GetTickCount returns its value and time moves only
// when it is advanced; nothing that waits for time may then sleep in the operating system.
void use_manual_clock(DWORD start);
void advance_manual_clock(DWORD milliseconds);
void use_system_clock();
bool manual_clock_in_use();

}  // namespace zirt::platform
