// Runs a piece of a test in a child process that sits in a pseudo-terminal of its own, so that the
// terminal backend meets a real tty while the test itself needs none.
//
// The test forks a supervisor whose standard input, output and error are the new terminal (80 x 24,
// TERM=xterm-256color, the terminal the supervisor controls); the supervisor notes the terminal's
// settings, forks the worker that runs the scenario, waits for it however it ends (a return, exit()
// or a signal), and compares the settings again. The test reads all the terminal shows until the
// last process in it has gone.
#pragma once

#include <string>
#include <string_view>

namespace zirt::testing {

// The worker's marker: once it has shown it, the test writes its input to the terminal.
inline constexpr std::string_view READY_MARK = "<ready>";

struct PtyRun {
    std::string output;         // every byte written to the terminal
    std::string report;         // what the scenario wrote to its report: empty when all went well
    int status = -1;            // the worker's wait status
    bool settingsKept = false;  // the terminal's settings after the worker equal those before
};

// `scenario` runs in the worker and returns its exit status; it writes what went wrong to the
// descriptor it is given. `input` goes to the terminal once READY_MARK has appeared (never, when
// empty).
PtyRun run_in_pty(int (*scenario)(int report), std::string_view input = {});

// For scenarios: appends a line to the report.
void report_line(int report, std::string_view line);

}  // namespace zirt::testing
