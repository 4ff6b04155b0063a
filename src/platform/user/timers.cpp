// Timers on the tick clock, produced as WM_TIMER when due and nothing else waits.
#include "platform/user/timers.h"

#include <algorithm>
#include <vector>

#include "platform/kernel/tick_clock.h"
#include "platform/user/queue_internal.h"
#include "platform/user/window_internal.h"
#include "platform/user/windows.h"

namespace zirt::platform::user {
namespace {

constexpr size_t MAX_TIMERS = 1024;
// Ids the layer chooses for window-less timers: they must fit WM_TIMER's 16-bit wParam, and the
// range holds far more ids than MAX_TIMERS, so a free one is always found.
constexpr UINT FIRST_FREE_ID = 0x7F00;
constexpr UINT LAST_FREE_ID = 0xFFFF;

struct Timer {
    HWND hwnd;
    UINT id;
    UINT period;
    TIMERPROC callback;
    DWORD started;
};

struct TimerState {
    std::vector<Timer> timers;
    UINT nextFreeId = FIRST_FREE_ID;
};

// Inlined: the busy loop's empty PeekMessage reads it several times.
[[gnu::always_inline]] inline TimerState& state() {
    static TimerState instance;
    return instance;
}

DWORD elapsed(const Timer& timer, DWORD now) {
    return now - timer.started;
}

bool windowless_id_in_use(UINT id) {
    const std::vector<Timer>& timers = state().timers;
    return std::any_of(timers.begin(), timers.end(),
                       [id](const Timer& t) { return t.hwnd == 0 && t.id == id; });
}

// The next id of the range after the last one given that no window-less timer holds.
UINT free_windowless_id() {
    TimerState& s = state();
    for (;;) {
        UINT id = s.nextFreeId;
        s.nextFreeId = id == LAST_FREE_ID ? FIRST_FREE_ID : id + 1;
        if (!windowless_id_in_use(id)) {
            return id;
        }
    }
}

}  // namespace

bool timers_set() {
    return !state().timers.empty();
}

bool take_timer_message(MSG* msg, HWND filter, bool remove) {
    if (state().timers.empty()) {
        return false;
    }
    DWORD now = GetTickCount();
    Timer* due = nullptr;
    DWORD mostOverdue = 0;
    for (Timer& timer : state().timers) {
        if (filter != 0 && timer.hwnd != filter) {
            continue;
        }
        DWORD waited = elapsed(timer, now);
        if (waited >= timer.period && (due == nullptr || waited - timer.period > mostOverdue)) {
            due = &timer;
            mostOverdue = waited - timer.period;
        }
    }
    if (due == nullptr) {
        return false;
    }
    *msg = {
        due->hwnd, WM_TIMER, static_cast<WPARAM>(due->id), reinterpret_cast<LPARAM>(due->callback),
        now,       {}};
    if (remove) {
        due->started = now;
    }
    return true;
}

long next_timer_delay() {
    DWORD now = GetTickCount();
    long best = -1;
    for (const Timer& timer : state().timers) {
        DWORD waited = elapsed(timer, now);
        long delay = waited >= timer.period ? 0 : static_cast<long>(timer.period - waited);
        if (best < 0 || delay < best) {
            best = delay;
        }
    }
    return best;
}

void forget_timers_of(HWND hwnd) {
    std::erase_if(state().timers, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
}

void reset_timers() {
    state() = TimerState{};
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

// A period of 0 is taken as 1 millisecond, so that a timer can never make the loop spin without
// letting time pass.
UINT SetTimer(HWND hwnd, UINT id, UINT milliseconds, TIMERPROC callback) {
    if (hwnd != 0 && !IsWindow(hwnd)) {
        return 0;
    }
    TimerState& s = state();
    if (hwnd == 0) {
        if (s.timers.size() >= MAX_TIMERS) {
            return 0;
        }
        id = free_windowless_id();
    }
    if (id == 0) {
        return 0;
    }
    Timer timer{hwnd, id, std::max(milliseconds, 1u), callback, GetTickCount()};
    auto same = std::find_if(s.timers.begin(), s.timers.end(),
                             [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (same != s.timers.end()) {
        *same = timer;
        return id;
    }
    if (s.timers.size() >= MAX_TIMERS) {
        return 0;
    }
    s.timers.push_back(timer);
    return id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto& timers = state().timers;
    auto before = timers.size();
    std::erase_if(timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return timers.size() < before ? TRUE : FALSE;
}
