// The orderly end on SIGHUP, SIGTERM and SIGINT: the message loop ends as PostQuitMessage does,
// so that the program saves its settings, closes its files and puts the terminal back on its
// usual way out. A second of these signals, or an end that takes too long, is fatal instead
// (process_signals.h).
#pragma once

namespace zirt::platform {

// From now on the first of these signals posts WM_QUIT with the exit code 128 + the signal's
// number. False when the loop cannot be made to notice (the signals then stay fatal).
bool end_loop_on_signals();
// Back to fatal signals.
void stop_ending_loop_on_signals();
// The signal that ended the loop, 0 for none; stays readable after stop_ending_loop_on_signals.
int loop_end_signal();

}  // namespace zirt::platform
