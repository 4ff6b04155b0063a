// The posted-message queue and the loop primitives built on it; see message_queue.h for the order
// in which messages are taken.
#include "platform/user/message_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/display/backend.h"
#include "platform/kernel/dos_files.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/tick_clock.h"
#include "platform/user/queue_internal.h"
#include "platform/user/test_seams.h"
#include "platform/user/timers.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// The loop looks at the operating system (sockets, the terminal) and draws a due screen on one call
// in OS_CHECK_INTERVAL, and, after a call that found a message, once LOOK_INTERVAL ms of the tick
// clock have passed: a queue kept full by a timer whose callback takes its period, or by a paint
// handler that invalidates again, must not keep keys, sockets and the screen waiting. An empty
// PeekMessage then costs a few nanoseconds even with sockets registered (one poll() of ten
// sockets is about a microsecond, and not even the clock is read), while a byte that arrives is
// still seen within microseconds of busy pumping. GetMessage looks whenever the queue is empty.
constexpr unsigned OS_CHECK_INTERVAL = 128;
constexpr DWORD LOOK_INTERVAL = 4;

struct QueueState {
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    DWORD lastMessageTime = 0;
    unsigned callsSinceLook = 0;
    DWORD lastLook = 0;  // on the coarse tick clock
};

// Inlined: the busy loop's empty PeekMessage reads it several times.
[[gnu::always_inline]] inline QueueState& state() {
    static QueueState instance;
    return instance;
}

bool matches(const MSG& msg, HWND hwnd, UINT first, UINT last) {
    if (hwnd != 0 && msg.hwnd != hwnd) {
        return false;
    }
    return (first == 0 && last == 0) || (msg.message >= first && msg.message <= last);
}

bool take_posted(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
    std::deque<MSG>& posted = state().posted;
    auto found = std::find_if(posted.begin(), posted.end(),
                              [&](const MSG& m) { return matches(m, hwnd, first, last); });
    if (found == posted.end()) {
        return false;
    }
    *msg = *found;
    if (remove) {
        posted.erase(found);
    }
    return true;
}

bool take_quit(MSG* msg, UINT first, UINT last, bool remove) {
    QueueState& s = state();
    if (!s.quit || !((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
        return false;
    }
    *msg = {0, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, GetTickCount(), {}};
    if (remove) {
        s.quit = false;
    }
    return true;
}

// Resizes, pastes and drops run window procedures: they are carried out only by a call that takes
// input messages, with no window filter and a range that holds every message input becomes.
bool admits_input(HWND hwnd, UINT first, UINT last) {
    return hwnd == 0 &&
           ((first == 0 && last == 0) || (first <= WM_NCLBUTTONDOWN && last >= WM_MOUSELAST));
}

bool take_input(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
    bool filtered = hwnd != 0 || first != 0 || last != 0;
    bool act = remove && admits_input(hwnd, first, last);
    while (input_waiting()) {
        // A filtered call looks first: a message it does not take stays for the others.
        InputStep step = take_input_message(msg, remove && !filtered, act);
        if (step == InputStep::CarriedOut) {
            // What carrying it out posted (a drop's WM_DROPFILES) comes before later input.
            if (!state().posted.empty() && take_posted(msg, hwnd, first, last, remove)) {
                return true;
            }
            continue;
        }
        if (step == InputStep::None || !matches(*msg, hwnd, first, last)) {
            return false;
        }
        if (remove && filtered) {
            take_input_message(msg, true, false);
        }
        return true;
    }
    return false;
}

bool take_any(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
    if ((!state().posted.empty() && take_posted(msg, hwnd, first, last, remove)) ||
        take_quit(msg, first, last, remove)) {
        return true;
    }
    bool wantsPaint = (first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last);
    bool wantsTimer = (first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last);
    return take_input(msg, hwnd, first, last, remove) ||
           (wantsPaint && paint_waiting() && take_paint_message(msg, hwnd, remove)) ||
           (wantsTimer && timers_set() && take_timer_message(msg, hwnd, remove));
}

void look_at_system() {
    QueueState& s = state();
    s.callsSinceLook = 0;
    s.lastLook = zirt::platform::coarse_tick_count();
    zirt::platform::flush_due_dos_files();
    poll_operating_system(0);
    collect_backend_input();
    draw_screen_if_due(false);
}

void count_call() {
    if (++state().callsSinceLook >= OS_CHECK_INTERVAL) {
        look_at_system();
    }
}

// After a message was found: what the look finds comes after it, as if it had arrived just now.
void look_if_busy() {
    if (zirt::platform::coarse_tick_count() - state().lastLook >= LOOK_INTERVAL) {
        look_at_system();
    }
}

// How long GetMessage may sleep: until the next timer or the next screen frame, whichever comes
// first; -1 for no limit. Under the manual clock time never passes by itself, so neither bounds
// the wait.
int wait_limit() {
    bool manual = zirt::platform::manual_clock_in_use();
    long timer = manual ? -1 : next_timer_delay();
    long frame = manual ? -1 : frame_delay();
    long limit = timer < 0 ? frame : (frame < 0 ? timer : std::min(timer, frame));
    return static_cast<int>(std::min(limit, 60000L));
}

void wait_for_something() {
    zirt::platform::flush_dos_files();
    // Under the manual clock a requested frame would never fall due while the loop waits.
    draw_screen_if_due(zirt::platform::manual_clock_in_use() && frame_delay() > 0);
    if (display::backend().idle()) {
        collect_backend_input();
        return;
    }
    int limit = wait_limit();
    if (limit < 0 && !has_descriptors_to_poll()) {
        std::fputs("GetMessage: nothing can ever arrive (manual clock, no input, no sockets)\n",
                   stderr);
        std::abort();
    }
    poll_operating_system(limit);
}

}  // namespace

void forget_posted_messages_of(HWND hwnd) {
    std::erase_if(state().posted, [hwnd](const MSG& msg) { return msg.hwnd == hwnd; });
}

void reset_queue() {
    state() = QueueState{};
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != 0 && !IsWindow(hwnd)) {
        return FALSE;
    }
    state().posted.push_back({hwnd, message, wParam, lParam, GetTickCount(), {}});
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return 0;
    }
    WNDPROC procedure = window->procedure;
    return procedure(hwnd, message, wParam, lParam);
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    if (msg == nullptr) {
        return FALSE;
    }
    // The backend's input is fetched with the operating system's, on the same rhythm; GetMessage
    // also fetches it before it would wait.
    count_call();
    bool removing = (remove & PM_REMOVE) != 0;
    if (!take_any(msg, hwnd, first, last, removing)) {
        return FALSE;
    }
    if (removing) {
        state().lastMessageTime = msg->time;
        // A pump that takes its own messages is a turn of the loop too; a paint, made up by the
        // window system, is not (a pump between two appends to a pane takes one each time).
        if (msg->message != WM_PAINT) {
            zirt::platform::begin_profile_turn();
        }
    }
    look_if_busy();
    return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    if (msg == nullptr) {
        return FALSE;
    }
    QueueState& s = state();
    count_call();
    zirt::platform::begin_profile_turn();
    for (;;) {
        zirt::platform::flush_due_dos_files();  // written files are current even in a busy loop
        if (take_any(msg, hwnd, first, last, true)) {
            s.lastMessageTime = msg->time;
            look_if_busy();
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        look_at_system();
        if (take_any(msg, hwnd, first, last, true)) {
            s.lastMessageTime = msg->time;
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        wait_for_something();
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto callback = reinterpret_cast<TIMERPROC>(msg->lParam);
        callback(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    state().quit = true;
    state().quitCode = exitCode;
}

DWORD GetMessageTime() {
    return state().lastMessageTime;
}

bool zirt::platform::look_for_input_now() {
    look_at_system();
    MSG msg{};
    // A paste, resize or drop waiting first shows to no peek, but taking input carries it out.
    return PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE) != FALSE || input_waiting();
}
