// Puts the terminal back as the shell had it however the program ends: through the backend's
// destructor, through exit(), or on a fatal signal (every one that process_signals.h handles:
// SIGINT, SIGTERM and SIGHUP when the program does not end in order on them, SIGQUIT, SIGABRT, the
// platform's own way out when the message loop can never wake, and the faults SIGSEGV, SIGBUS,
// SIGFPE and SIGILL, a stack overflow included).
//
// A signal handler may call only async-signal-safe functions, so what it needs is made ready
// beforehand: the terminal's settings to return to and the bytes that switch its modes back (for
// xterm, ESC [ ? 2004 l ... ESC [ ? 1049 l). The fatal-signal path writes those bytes, sets the
// settings, and lets the signal take its course: the handler that was there before, or the default
// action.
#pragma once

#include <termios.h>

#include <string_view>

namespace zirt::terminal {

// Writes all of `bytes` with write() alone, so that a signal handler may use it too; an error
// other than an interruption ends the write.
void write_all(int descriptor, std::string_view bytes);

// Takes the signals (process_signals.h) with the terminal's restore as a fatal hook, and once per
// process sets an exit handler that calls `orderly` while the guard is armed, so that exit()
// restores the terminal the ordinary way (curses included). A signal the process ignores stays
// ignored. Until arm_terminal_guard the hook restores nothing.
void install_terminal_guard(void (*orderly)());

// From now on a fatal signal writes `leave` (at most 1024 bytes are kept) to `descriptor` and sets
// `settings` on it.
void arm_terminal_guard(int descriptor, const termios& settings, std::string_view leave);

// The program restores the terminal itself: nothing more is done on a signal or at exit.
void disarm_terminal_guard();

// Removes the hook and releases the signals, whose handlers are put back once no one else holds
// them. The exit handler stays, disarmed.
void remove_terminal_guard();

}  // namespace zirt::terminal
