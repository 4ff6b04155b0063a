// Puts the terminal back as the shell had it however the program ends: through the backend's
// destructor, through exit(), or on a fatal signal (SIGINT, SIGTERM, SIGHUP, and SIGABRT, the
// platform's own way out when the message loop can never wake).
//
// A signal handler may call only async-signal-safe functions, so what it needs is made ready
// beforehand: the terminal's settings to return to and the bytes that switch its modes back (for
// xterm, ESC [ ? 2004 l ... ESC [ ? 1049 l). The handler writes those bytes, sets the settings, and
// lets the signal take its course: the handler that was there before, or the default action.
#pragma once

#include <termios.h>

#include <string_view>

namespace zirt::terminal {

// Writes all of `bytes` with write() alone, so that a signal handler may use it too; an error
// other than an interruption ends the write.
void write_all(int descriptor, std::string_view bytes);

// Installs the handlers, and once per process an exit handler that calls `orderly` while the guard
// is armed, so that exit() restores the terminal the ordinary way (curses included). A signal the
// process ignores stays ignored. Until arm_terminal_guard the handlers restore nothing.
void install_terminal_guard(void (*orderly)());

// From now on a fatal signal writes `leave` (at most 1024 bytes are kept) to `descriptor` and sets
// `settings` on it.
void arm_terminal_guard(int descriptor, const termios& settings, std::string_view leave);

// The program restores the terminal itself: nothing more is done on a signal or at exit.
void disarm_terminal_guard();

// Puts back the handlers that install_terminal_guard replaced. The exit handler stays, disarmed.
void remove_terminal_guard();

}  // namespace zirt::terminal
