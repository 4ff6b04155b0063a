// The process's signals, handled in one place so that nothing buffered is lost however the
// program ends.
//
// Fatal signals: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGQUIT, SIGABRT, and SIGHUP, SIGTERM, SIGINT
// unless they are taken as end requests (below). The handler hands the DOS files' buffered writes
// to the system, removes the temporary file of a profile write under way, runs the hooks (the
// terminal's restore), and lets the signal take its course: the handler that was there before, or
// the default action (core dump, exit status). All of that is done with async-signal-safe calls,
// at most once per process. The handlers run on an alternate stack of their own, so that a stack
// overflow is caught as well. A signal the process ignores stays ignored.
//
// End requests: while they are on, the first SIGHUP, SIGTERM or SIGINT only asks for an orderly
// end. It is noted, a byte is written to a pipe that the message loop watches, and an alarm is
// set: another of these signals, or the end taking longer than the time limit, is then fatal as
// above (with the signal that asked for the end); only a SIGHUP while a SIGHUP's end is under way
// is ignored, since a terminal that goes away may report it twice.
#pragma once

namespace zirt::platform {

// Installs the handlers; counted, each call needs a release_signals. The last release puts back
// the handlers and the alternate stack that were there before.
void take_signals();
void release_signals();

// Async-signal-safe work for the fatal path, run after the files' own. At most 4; false when full.
using SignalHook = void (*)();
bool add_fatal_hook(SignalHook hook);
void remove_fatal_hook(SignalHook hook);

// Turns end requests on (taking the signals): returns the descriptor that becomes readable once
// an end has been asked for, or -1 when it cannot be made. The noted signal is forgotten.
int start_end_requests();
// Turns them off again; a later SIGHUP, SIGTERM or SIGINT is fatal.
void stop_end_requests();
// The signal that asked for the end since start_end_requests, 0 for none; stays readable after
// stop_end_requests.
int end_request();
// Seconds the orderly end may take once asked for (10 unless a test changes it).
void set_end_time_limit(unsigned seconds);

// After an orderly end asked for by `number`: hands every buffered write to the system, then ends
// the process by the signal's default action, so that whoever started it sees how it ended.
[[noreturn]] void end_as_signalled(int number);

}  // namespace zirt::platform
