/*
 * Keeps one process-wide record of how to restore the terminal and acts on it from a fatal signal
 * or at exit. Installing registers both callbacks, arming fills the record and raises its flag,
 * and disarming lowers the flag, which turns both callbacks into no-ops.
 */
#include "platform/terminal/terminal_guard.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/process_signals.h"

namespace zirt::terminal {
namespace {

// Read by the signal handler: written only while `armed` is 0.
struct Guard {
    volatile std::sig_atomic_t armed = 0;
    int descriptor = -1;
    termios settings{};
    char leave[1024] = {};
    std::size_t leaveLength = 0;
    bool signalsTaken = false;
    void (*orderly)() = nullptr;
    bool exitHandlerSet = false;
};

Guard guard;

void restore_from_signal() {
    if (guard.armed != 0) {
        // Cleared first, so that a second signal during the restore, or the exit handler after it,
        // does not restore again.
        guard.armed = 0;
        write_all(guard.descriptor, std::string_view(guard.leave, guard.leaveLength));
        tcsetattr(guard.descriptor, TCSANOW, &guard.settings);
    }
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
        // A result of 0 ends the loop too, since retrying without progress could spin forever.
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void install_terminal_guard(void (*orderly)()) {
    guard.orderly = orderly;
    // atexit has no way to unregister, so this flag outlives remove_terminal_guard and a later
    // install only replaces `orderly`.
    if (!guard.exitHandlerSet) {
        guard.exitHandlerSet = std::atexit(at_exit) == 0;
    }
    if (!guard.signalsTaken) {
        platform::take_signals();
        platform::add_fatal_hook(restore_from_signal);
        guard.signalsTaken = true;
    }
}

void arm_terminal_guard(int descriptor, const termios& settings, std::string_view leave) {
    // Lowered while the fields change, because re-arming overwrites a record that a signal could
    // otherwise read half-written.
    guard.armed = 0;
    guard.descriptor = descriptor;
    guard.settings = settings;
    guard.leaveLength = std::min(leave.size(), sizeof guard.leave);
    // An empty view may hold a null pointer, which memcpy must not be given.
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
    if (guard.signalsTaken) {
        platform::remove_fatal_hook(restore_from_signal);
        platform::release_signals();
        guard.signalsTaken = false;
    }
    guard.orderly = nullptr;
}

}  // namespace zirt::terminal
