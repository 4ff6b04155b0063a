// The clock that tests drive: GetTickCount moves only when a test advances it.
#pragma once

#include "platform/kernel/tick_clock.h"

namespace zirt::testing {

inline void advance_clock(DWORD milliseconds) {
    zirt::platform::advance_manual_clock(milliseconds);
}
inline void set_clock(DWORD now) {
    zirt::platform::use_manual_clock(now);
}

}  // namespace zirt::testing
