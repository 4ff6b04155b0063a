/*
 * Runs a program in a pseudo-terminal and plays the terminal for it: the constructor forks the
 * child, and read_once feeds the child's output to screen_ for until, read_waiting and stop.
 * Nothing reads in the background, so output waits until one of these calls takes it. pid_ stays
 * positive until stop has reaped the child, so the destructor can call stop again harmlessly.
 */
#include "program_terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zirt::bench {

namespace fs = std::filesystem;

void fail(const std::string& why) {
    std::fprintf(stderr, "benchmark: %s\n", why.c_str());
    std::exit(1);
}

ProgramTerminal::ProgramTerminal(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::string& settings) {
    directory_ = (fs::temp_directory_path() / "zirt-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so directory_ then holds the real name.
    if (mkdtemp(directory_.data()) == nullptr) {
        fail("no directory");
    }
    fs::create_directories(directory_ + "/config/zirt");
    if (!settings.empty()) {
        std::ofstream(directory_ + "/config/zirt/ZIRT.INI") << settings;
    }
    // Made absolute before the fork, because the child changes directory and a relative path would
    // no longer resolve.
    std::vector<std::string> words{fs::absolute(program).string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    winsize size{};
    // Must match the dimensions given to screen_.
    size.ws_row = 40;
    size.ws_col = 120;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
        fail("no pseudo-terminal");
    }
    if (pid_ == 0) {
        if (chdir(directory_.c_str()) != 0) {
            // _exit skips the exit handlers and stdio buffers inherited from the parent.
            _exit(127);
        }
        setenv("TERM", "xterm-256color", 1);
        setenv("XDG_CONFIG_HOME", (directory_ + "/config").c_str(), 1);
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
}

ProgramTerminal::~ProgramTerminal() {
    // Comes first because stop still reads from master_ and the child works inside directory_.
    stop();
    if (master_ >= 0) {
        close(master_);
    }
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

// False covers a timeout, an error and the end of output alike.
bool ProgramTerminal::read_once(int timeoutMs) {
    char buffer[65536];
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) <= 0) {
        return false;
    }
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    screen_.feed({buffer, static_cast<std::size_t>(got)});
    return true;
}

bool ProgramTerminal::until(std::string_view text) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!screen_.shows(text)) {
        // Recomputed each round so steady output cannot stretch the limit: after 45 s, poll waits
        // at most 15000 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !read_once(static_cast<int>(left))) {
            return false;
        }
    }
    return true;
}

void ProgramTerminal::read_waiting() {
    while (read_once(0)) {
    }
}

void ProgramTerminal::type(std::string_view keys) const {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        fail("cannot type");
    }
}

void ProgramTerminal::stop() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    // 300 sleeps of 10 ms give about 3 s before SIGKILL.
    for (int i = 0; i < 300; ++i) {
        read_waiting();  // a program blocked writing to the terminal must get to its end
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        usleep(10000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace zirt::bench
