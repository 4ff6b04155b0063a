#include "platform/kernel/tick_clock.h"

#include <time.h>

namespace {

struct ClockState {
    bool manual = false;
    DWORD manualNow = 0;
};

// Inlined: the clocks are read on every look at the queue.
[[gnu::always_inline]] inline ClockState& clock_state() {
    static ClockState state;
    return state;
}

DWORD system_ticks(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    // 2 s and 345678901 ns make 2345 ms; the nanosecond remainder is dropped.
    auto milliseconds = static_cast<unsigned long long>(now.tv_sec) * 1000u +
                        static_cast<unsigned long long>(now.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so 4294967296 ms reads as 0.
    return static_cast<DWORD>(milliseconds);
}

}  // namespace

DWORD GetTickCount() {
    const ClockState& state = clock_state();
    return state.manual ? state.manualNow : system_ticks(CLOCK_MONOTONIC);
}

namespace zirt::platform {

// The coarse clock counts from the same origin as the precise one and only lags it.
DWORD coarse_tick_count() {
    const ClockState& state = clock_state();
    return state.manual ? state.manualNow : system_ticks(CLOCK_MONOTONIC_COARSE);
}

void use_manual_clock(DWORD start) {
    clock_state().manual = true;
    clock_state().manualNow = start;
}

void advance_manual_clock(DWORD milliseconds) {
    // Wraps like the real count: 0xFFFFFFF0 plus 0x20 gives 0x10.
    clock_state().manualNow += milliseconds;
}

void use_system_clock() {
    clock_state().manual = false;
}

bool manual_clock_in_use() {
    return clock_state().manual;
}

}  // namespace zirt::platform
