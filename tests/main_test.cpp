// The executable itself, started as a user starts it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/single_copy.h"
#include "support/fresh_state.h"

extern char** environ;

namespace zirt::testing {
namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with these arguments in the test's directory and settings folder.
Outcome run_program(std::vector<std::string> arguments) {
    std::string program = ZIRT_EXECUTABLE;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::string outPath = test_directory() + "/stdout";
    std::string errPath = test_directory() + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    Outcome outcome;
    if (posix_spawn(&child, ZIRT_EXECUTABLE, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = read_file(outPath);
    outcome.err = read_file(errPath);
    return outcome;
}

TEST(Program, VersionAndHelpAnswerAndEnd) {
    Outcome version = run_program({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "ZIRT 0.1k\n");
    EXPECT_EQ(version.err, "");

    Outcome help = run_program({"--help", "mud.example.org", "4000"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"-A=", "-N=", "-S=", "-C=", "-P=", "-D",
                             "address [port [script [character [password]]]]", "zirt(1)"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part << " in\n" << help.out;
    }
    EXPECT_NE(help.out.find(settings_folder() + "/ZIRT.INI"), std::string::npos) << help.out;
}

TEST(Program, SecondCopyIsRefusedWhateverItsCommandLine) {
    ASSERT_EQ(zirt::platform::take_single_copy_lock(), zirt::platform::CopyLock::Taken);
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{}, {"mud.example.org", "4000", "-p=secret"}, {"-d"}}) {
        Outcome second = run_program(arguments);
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.err, "ZIRT is already running.\n");
        EXPECT_EQ(second.out, "");
    }
    zirt::platform::release_single_copy_lock();
    EXPECT_FALSE(std::filesystem::exists(settings_folder() + "/ZIRT.INI"));
}

struct TerminalRun {
    int status = -1;
    std::string output;  // up to the end, or up to the hang-up
};

// Starts the program, or with `shellCommand` a shell running that command with the program as
// its $0, in an 80 x 24 pseudo-terminal of its own; the child's pid, the terminal in *master.
pid_t start_in_terminal(int* master, const char* program, const char* shellCommand) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    const pid_t child = forkpty(master, nullptr, nullptr, &size);
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        if (shellCommand != nullptr) {
            execl(program, "sh", "-c", shellCommand, ZIRT_EXECUTABLE, static_cast<char*>(nullptr));
        } else {
            execl(program, program, static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    return child;
}

// Runs the program in a pseudo-terminal of its own until it has drawn `mark`, then ends its
// terminal's session: with `number` sent to it, or, for SIGHUP, by closing the terminal as a
// closed window or ssh connection does (the kernel then sends SIGHUP).
TerminalRun run_in_terminal_until(const std::string& mark, int number) {
    TerminalRun run;
    int master = -1;
    const pid_t child = start_in_terminal(&master, ZIRT_EXECUTABLE, nullptr);
    if (child < 0) {
        return run;
    }
    bool ended = false;
    char buffer[4096];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) {
            kill(child, SIGKILL);  // only a failing test waits this long
            break;
        }
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        run.output.append(buffer, static_cast<size_t>(got));
        if (!ended && run.output.find(mark) != std::string::npos) {
            ended = true;
            if (number != SIGHUP) {
                kill(child, number);
                continue;
            }
            close(master);
            master = -1;
            break;
        }
    }
    if (master >= 0) {
        close(master);
    }
    waitpid(child, &run.status, 0);
    return run;
}

// Ended by a signal while the About box of a first run is up, the program still saves its
// settings and puts the terminal back, and dies of that signal for whoever started it.
TEST(Program, AnEndSignalEndsTheProgramInOrder) {
    for (const int number : {SIGTERM, SIGHUP}) {
        std::filesystem::remove_all(settings_folder());
        TerminalRun run = run_in_terminal_until("0.1k", number);
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == number)
            << strsignal(number) << ": status " << run.status;
        const std::string settings = read_file(settings_folder() + "/ZIRT.INI");
        EXPECT_NE(settings.find("\nmaximize="), std::string::npos) << settings;
        if (number != SIGHUP) {
            const size_t shown = run.output.find("0.1k");
            for (const char* mode : {"\x1b[?1000l", "\x1b[?2004l", "\x1b[?1049l"}) {
                EXPECT_NE(run.output.find(mode, shown), std::string::npos) << strsignal(number);
            }
        }
    }
}

// Whether the process ends within the bound, waiting on its pidfd rather than sleeping.
bool ends_within(pid_t child, int milliseconds, int* status) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (pidfd < 0) {
        return waitpid(child, status, 0) == child;
    }
    pollfd ready{pidfd, POLLIN, 0};
    const bool ended = poll(&ready, 1, milliseconds) > 0;
    close(pidfd);
    if (!ended) {
        kill(child, SIGKILL);
    }
    waitpid(child, status, 0);
    return ended;
}

// Started by a shell script that waits for it, as scripts/run.sh does, the program never gets the
// terminal's hang-up signal (the kernel sends it to the shell, which keeps it until the program
// ends): it sees the terminal gone by itself and ends in order all the same.
TEST(Program, ATerminalThatGoesAwayEndsTheProgramEvenWithoutItsSignal) {
    int master = -1;
    const pid_t child =
        start_in_terminal(&master, "/bin/sh", "trap 'exit 129' HUP; \"$0\"; exit 0");
    ASSERT_GT(child, 0);
    std::string output;
    char buffer[4096];
    pollfd ready{master, POLLIN, 0};
    while (output.find("0.1k") == std::string::npos && poll(&ready, 1, 10000) > 0) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        output.append(buffer, static_cast<size_t>(got));
    }
    ASSERT_NE(output.find("0.1k"), std::string::npos) << output;
    close(master);
    int status = 0;
    EXPECT_TRUE(ends_within(child, 10000, &status)) << "the program went on without its terminal";
    const std::string settings = read_file(settings_folder() + "/ZIRT.INI");
    EXPECT_NE(settings.find("\nmaximize="), std::string::npos) << settings;
}

}  // namespace
}  // namespace zirt::testing
