#include "platform/kernel/process_signals.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>

#include "platform/kernel/dos_files.h"
#include "platform/kernel/profile.h"

namespace zirt::platform {
namespace {

constexpr int FATAL_SIGNALS[] = {SIGHUP,  SIGINT, SIGTERM, SIGQUIT, SIGILL,
                                 SIGABRT, SIGBUS, SIGFPE,  SIGSEGV};
constexpr std::size_t SIGNAL_COUNT = std::size(FATAL_SIGNALS);
constexpr std::size_t HOOK_COUNT = 4;
// Enough for the handler and for a handler it passes the signal on to (a sanitizer's report).
constexpr std::size_t ALTERNATE_STACK_BYTES = 128 * 1024;
constexpr unsigned END_TIME_LIMIT_SECONDS = 10;

// What the handlers read is written by ordinary code only as single lock-free stores.
struct SignalState {
    int users = 0;
    struct sigaction previous[SIGNAL_COUNT] = {};
    bool installed[SIGNAL_COUNT] = {};
    void* stackMemory = nullptr;  // kept for the life of the process once made
    stack_t previousStack{};
    bool stackSet = false;
    std::atomic<SignalHook> hooks[HOOK_COUNT] = {};
    volatile std::sig_atomic_t fatalWorkDone = 0;

    std::atomic<int> endWrite{-1};
    int endRead = -1;
    volatile std::sig_atomic_t endSignal = 0;
    unsigned endLimitSeconds = END_TIME_LIMIT_SECONDS;
    struct sigaction previousAlarm {};
    bool alarmTaken = false;
};

SignalState state;

int slot_of(int number) {
    for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
        if (FATAL_SIGNALS[i] == number) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool is_end_signal(int number) {
    return number == SIGHUP || number == SIGTERM || number == SIGINT;
}

void run_fatal_work() {
    if (state.fatalWorkDone != 0) {
        return;
    }
    state.fatalWorkDone = 1;
    flush_dos_files_from_signal();
    remove_profile_temporary_from_signal();
    for (const std::atomic<SignalHook>& slot : state.hooks) {
        if (SignalHook hook = slot.load(std::memory_order_acquire)) {
            hook();
        }
    }
}

// The handler that was there before, or the default action once this handler returns (the
// signal stays blocked until then; a fault then strikes again, under the default action).
void pass_on(int number, siginfo_t* info, void* context, const struct sigaction& before) {
    if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
        before.sa_sigaction(number, info, context);
        return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(number);
        return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    raise(number);
}

// The first end signal while end requests are on: noted, the loop woken, the end timed.
bool take_as_end_request(int number) {
    const int wake = state.endWrite.load(std::memory_order_acquire);
    if (!is_end_signal(number) || wake < 0 || state.endSignal != 0) {
        return false;
    }
    state.endSignal = number;
    const char byte = 1;
    const ssize_t written = ::write(wake, &byte, 1);
    (void)written;
    alarm(state.endLimitSeconds);
    return true;
}

// A hang-up during an end that a hang-up asked for says nothing new: the terminal that went away
// is reported both by the signal and by the program's own look at it, in either order.
bool repeats_hang_up(int number) {
    return number == SIGHUP && state.endSignal == SIGHUP;
}

void on_signal(int number, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (!take_as_end_request(number) && !repeats_hang_up(number)) {
        if (number == SIGALRM) {
            // The orderly end took too long: it ends as the signal that asked for it.
            const int asked = state.endSignal;
            if (asked == 0) {
                pass_on(number, info, context, state.previousAlarm);
            } else {
                run_fatal_work();
                pass_on(asked, info, context, state.previous[slot_of(asked)]);
            }
        } else {
            run_fatal_work();
            pass_on(number, info, context, state.previous[slot_of(number)]);
        }
    }
    errno = savedErrno;
}

struct sigaction handler_action() {
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // None of ours interrupts the handler of another.
    sigemptyset(&action.sa_mask);
    for (const int number : FATAL_SIGNALS) {
        sigaddset(&action.sa_mask, number);
    }
    sigaddset(&action.sa_mask, SIGALRM);
    return action;
}

void set_alternate_stack() {
    if (state.stackMemory == nullptr) {
        void* memory = mmap(nullptr, ALTERNATE_STACK_BYTES, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            return;
        }
        state.stackMemory = memory;
    }
    stack_t stack{};
    stack.ss_sp = state.stackMemory;
    stack.ss_size = ALTERNATE_STACK_BYTES;
    state.stackSet = sigaltstack(&stack, &state.previousStack) == 0;
}

}  // namespace

void take_signals() {
    if (state.users++ > 0) {
        return;
    }
    state.fatalWorkDone = 0;
    set_alternate_stack();
    const struct sigaction action = handler_action();
    for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
        struct sigaction before {};
        if (sigaction(FATAL_SIGNALS[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
            continue;
        }
        state.previous[i] = before;
        state.installed[i] = sigaction(FATAL_SIGNALS[i], &action, nullptr) == 0;
    }
}

void release_signals() {
    if (state.users == 0 || --state.users > 0) {
        return;
    }
    for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
        if (state.installed[i]) {
            sigaction(FATAL_SIGNALS[i], &state.previous[i], nullptr);
            state.installed[i] = false;
        }
    }
    if (state.stackSet) {
        sigaltstack(&state.previousStack, nullptr);
        state.stackSet = false;
    }
}

bool add_fatal_hook(SignalHook hook) {
    for (std::atomic<SignalHook>& slot : state.hooks) {
        SignalHook empty = nullptr;
        if (slot.compare_exchange_strong(empty, hook)) {
            return true;
        }
    }
    return false;
}

void remove_fatal_hook(SignalHook hook) {
    for (std::atomic<SignalHook>& slot : state.hooks) {
        SignalHook present = hook;
        slot.compare_exchange_strong(present, nullptr);
    }
}

int start_end_requests() {
    if (state.endRead >= 0) {
        return state.endRead;
    }
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        return -1;
    }
    take_signals();
    state.endSignal = 0;
    state.endRead = wake[0];
    const struct sigaction action = handler_action();
    state.alarmTaken = sigaction(SIGALRM, &action, &state.previousAlarm) == 0;
    state.endWrite.store(wake[1], std::memory_order_release);
    return state.endRead;
}

void stop_end_requests() {
    if (state.endRead < 0) {
        return;
    }
    const int wake = state.endWrite.exchange(-1);
    alarm(0);
    if (state.alarmTaken) {
        sigaction(SIGALRM, &state.previousAlarm, nullptr);
        state.alarmTaken = false;
    }
    ::close(wake);
    ::close(state.endRead);
    state.endRead = -1;
    release_signals();
}

int end_request() {
    return state.endSignal;
}

void set_end_time_limit(unsigned seconds) {
    state.endLimitSeconds = seconds;
}

void end_as_signalled(int number) {
    flush_dos_files();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
    _exit(128 + number);  // a signal whose default action does not end the process
}

}  // namespace zirt::platform
