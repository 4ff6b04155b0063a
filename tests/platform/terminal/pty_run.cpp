/*
 * Runs a scenario function inside a real pseudo-terminal and collects what it did. The caller
 * forks a supervisor, which takes the terminal as its own and forks a worker to run the scenario.
 * Terminal output comes back through the master side, report lines through one pipe, and the exit
 * status with the settings check through another. The caller drains the terminal first, then the
 * two pipes, then reaps the supervisor.
 */
#include "pty_run.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zirt::testing {
namespace {

// Crosses the pipe as raw bytes, which works because both ends are forks of one program. status is
// what waitpid filled in, or -1 if no worker could be forked.
struct Verdict {
    int status;
    int settingsKept;
};

// Repeats after short writes and interruptions, and gives up silently on any other error.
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

// Compares the flags and control characters one by one; line speeds and padding do not take part.
bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

[[noreturn]] void supervise(int terminal, int report, int verdict, int (*scenario)(int)) {
    // Only a session leader without a controlling terminal can acquire one, so setsid must precede
    // TIOCSCTTY.
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    for (int standard = 0; standard <= 2; ++standard) {
        dup2(terminal, standard);
    }
    // A descriptor of 2 or below is itself one of the standard three and must stay open.
    if (terminal > 2) {
        close(terminal);
    }
    setenv("TERM", "xterm-256color", 1);
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    const pid_t worker = fork();
    if (worker == 0) {
        close(verdict);
        // _exit skips the exit handlers and stdio buffers inherited from the test program.
        _exit(scenario(report));
    }
    Verdict result{-1, 0};
    if (worker > 0) {
        while (waitpid(worker, &result.status, 0) < 0 && errno == EINTR) {
        }
        termios after{};
        // The supervisor still holds the terminal, so its settings can be read after the worker is
        // gone.
        tcgetattr(STDIN_FILENO, &after);
        result.settingsKept = same_settings(before, after) ? 1 : 0;
    }
    write_all(verdict, {reinterpret_cast<const char*>(&result), sizeof result});
    _exit(0);
}

std::string read_to_end(int descriptor) {
    std::string all;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got > 0) {
            all.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return all;
        }
    }
}

}  // namespace

void report_line(int report, std::string_view line) {
    write_all(report, std::string(line) + "\n");
}

PtyRun run_in_pty(int (*scenario)(int report), std::string_view input) {
    PtyRun run;
    int master = -1;
    int terminal = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int reportPipe[2];
    int verdictPipe[2];
    if (openpty(&master, &terminal, nullptr, nullptr, &size) != 0 || pipe(reportPipe) != 0 ||
        pipe(verdictPipe) != 0) {
        run.report = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
        return run;
    }
    // Anything left in the stdio buffers would be copied into the child and could be printed
    // twice.
    std::fflush(nullptr);
    const pid_t supervisor = fork();
    if (supervisor == 0) {
        close(master);
        close(reportPipe[0]);
        close(verdictPipe[0]);
        supervise(terminal, reportPipe[1], verdictPipe[1], scenario);
    }
    // While the caller held these ends open, neither the terminal nor the pipes would ever report
    // their end.
    close(terminal);
    close(reportPipe[1]);
    close(verdictPipe[1]);

    // Until every process in the terminal has closed it (the read then fails with EIO).
    bool sent = input.empty();
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(got));
        // Searches all the output so far, since the mark may be split between two reads.
        if (!sent && run.output.find(READY_MARK) != std::string::npos) {
            write_all(master, input);
            sent = true;
        }
    }
    run.report += read_to_end(reportPipe[0]);
    const std::string verdict = read_to_end(verdictPipe[0]);
    // A shorter verdict means that the supervisor ended early; the defaults in run then stand.
    if (verdict.size() == sizeof(Verdict)) {
        Verdict result{};
        std::memcpy(&result, verdict.data(), sizeof result);
        run.status = result.status;
        run.settingsKept = result.settingsKept != 0;
    }
    close(master);
    close(reportPipe[0]);
    close(verdictPipe[0]);
    // After a failed fork supervisor is -1, which waitpid would take to mean any child.
    while (supervisor > 0 && waitpid(supervisor, nullptr, 0) < 0 && errno == EINTR) {
    }
    return run;
}

}  // namespace zirt::testing
