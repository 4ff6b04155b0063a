#include "platform/terminal/terminal_guard.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zirt::terminal {
namespace {

constexpr int FATAL_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGABRT};
constexpr std::size_t SIGNAL_COUNT = std::size(FATAL_SIGNALS);

// Read by the signal handler: written only while `armed` is 0.
struct Guard {
    volatile std::sig_atomic_t armed = 0;
    int descriptor = -1;
    termios settings{};
    char leave[1024] = {};
    std::size_t leaveLength = 0;
    struct sigaction previous[SIGNAL_COUNT] = {};
    bool installed[SIGNAL_COUNT] = {};
    void (*orderly)() = nullptr;
    bool exitHandlerSet = false;
};

Guard guard;

void pass_on(int number, siginfo_t* info, void* context, const struct sigaction& before) {
    if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
        before.sa_sigaction(number, info, context);
        return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(number);
        return;
    }
    // The default action, once this handler returns: the signal stays blocked until then.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    raise(number);
}

void on_fatal_signal(int number, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (guard.armed != 0) {
        guard.armed = 0;
        write_all(guard.descriptor, std::string_view(guard.leave, guard.leaveLength));
        tcsetattr(guard.descriptor, TCSANOW, &guard.settings);
    }
    for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
        if (FATAL_SIGNALS[i] == number) {
            pass_on(number, info, context, guard.previous[i]);
        }
    }
    errno = savedErrno;
}

void at_exit() {
    if (guard.armed != 0 && guard.orderly != nullptr) {
        guard.orderly();
    }
}

}  // namespace

void write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void install_terminal_guard(void (*orderly)()) {
    guard.orderly = orderly;
    if (!guard.exitHandlerSet) {
        guard.exitHandlerSet = std::atexit(at_exit) == 0;
    }
    for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
        struct sigaction before {};
        if (guard.installed[i] || sigaction(FATAL_SIGNALS[i], nullptr, &before) != 0 ||
            before.sa_handler == SIG_IGN) {
            continue;
        }
        guard.previous[i] = before;
        struct sigaction handler {};
        handler.sa_sigaction = on_fatal_signal;
        handler.sa_flags = SA_SIGINFO;
        sigemptyset(&handler.sa_mask);
        guard.installed[i] = sigaction(FATAL_SIGNALS[i], &handler, nullptr) == 0;
    }
}

void arm_terminal_guard(int descriptor, const termios& settings, std::string_view leave) {
    guard.armed = 0;
    guard.descriptor = descriptor;
    guard.settings = settings;
    guard.leaveLength = std::min(leave.size(), sizeof guard.leave);
    if (guard.leaveLength > 0) {
        std::memcpy(guard.leave, leave.data(), guard.leaveLength);
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);  // all of it is in place before the flag
    guard.armed = 1;
}

void disarm_terminal_guard() {
    guard.armed = 0;
}

void remove_terminal_guard() {
    guard.armed = 0;
    for (std::size_t i = 0; i < SIGNAL_COUNT; ++i) {
        if (guard.installed[i]) {
            sigaction(FATAL_SIGNALS[i], &guard.previous[i], nullptr);
            guard.installed[i] = false;
        }
    }
    guard.orderly = nullptr;
}

}  // namespace zirt::terminal
