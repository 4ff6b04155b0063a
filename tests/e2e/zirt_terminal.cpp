/*
 * Runs the program in a pseudo-terminal and lets a test type to it, wait for what it draws and
 * learn how it ended. The constructor forks the child and keeps the terminal's master side;
 * read_some takes in the output and passes it to both output_ and screen_. The waits call
 * read_some against a deadline, so the screen advances only while a wait runs. pid_ is positive
 * only while there is a child left to reap.
 */
#include "e2e/zirt_terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace zirt::testing {
namespace {

// Generous: a wait that takes this long has failed; one that succeeds takes milliseconds (more
// under the sanitizers).
constexpr int WAIT_BOUND_MS = 15000;

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever"; 0 tells the callers
// that the time is up.
int left_of(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A terminal as a person's shell leaves it: canonical input with echo, output processing on.
termios cooked_settings() {
    termios settings{};
    settings.c_iflag = ICRNL | IXON | IUTF8;
    settings.c_oflag = OPOST | ONLCR;
    settings.c_cflag = CS8 | CREAD | B38400;
    settings.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
    settings.c_cc[VINTR] = 3;
    settings.c_cc[VQUIT] = 28;
    settings.c_cc[VERASE] = 127;
    settings.c_cc[VKILL] = 21;
    settings.c_cc[VEOF] = 4;
    settings.c_cc[VSTART] = 17;
    settings.c_cc[VSTOP] = 19;
    settings.c_cc[VSUSP] = 26;
    settings.c_cc[VMIN] = 1;
    return settings;
}

// Takes the fields one by one rather than the whole struct, whose padding could differ between
// equal settings. c_cflag and the speeds are not part of the comparison.
std::vector<unsigned char> settings_bytes(const termios& settings) {
    std::vector<unsigned char> bytes;
    auto add = [&bytes](const void* field, std::size_t size) {
        const auto* start = static_cast<const unsigned char*>(field);
        bytes.insert(bytes.end(), start, start + size);
    };
    add(&settings.c_iflag, sizeof settings.c_iflag);
    add(&settings.c_oflag, sizeof settings.c_oflag);
    add(&settings.c_lflag, sizeof settings.c_lflag);
    add(settings.c_cc, sizeof settings.c_cc);
    return bytes;
}

}  // namespace

ZirtTerminal::ZirtTerminal(std::vector<std::string> arguments, int rows, int columns)
    : screen_(rows, columns) {
    std::string program = ZIRT_EXECUTABLE;
    // The pointers lead into program and arguments, so neither may change before execv; the list
    // has to end with a null pointer.
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    termios settings = cooked_settings();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    pid_ = forkpty(&master_, nullptr, &settings, &size);
    if (pid_ == 0) {
        // Reached only in the child. The TERM value makes curses send the xterm sequences that
        // Screen reads.
        setenv("TERM", "xterm-256color", 1);
        unsetenv("NO_COLOR");
        execv(argv[0], argv.data());
        // execv returns only when it fails. _exit then leaves without running the test process's
        // exit handlers or flushing its buffers, which the fork copied.
        _exit(127);
    }
    if (pid_ < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return;
    }
    // The pidfd becomes readable when the child ends, so wait_exit can poll for output and exit
    // together. If it cannot be opened it is -1, which poll skips.
    exitWatch_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    termios known{};
    tcgetattr(master_, &known);
    initialSettings_ = settings_bytes(known);
}

ZirtTerminal::~ZirtTerminal() {
    // The guard matters: kill with -1 would signal every process the user may signal. After
    // SIGKILL the waitpid cannot block for long.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) {
        close(master_);
    }
    if (exitWatch_ >= 0) {
        close(exitWatch_);
    }
}

// True means the caller may go on, even when nothing came in time; callers keep their own
// deadline. False means no more can be read.
bool ZirtTerminal::read_some(int milliseconds) {
    if (closed_ || master_ < 0) {
        return false;
    }
    pollfd ready{master_, POLLIN, 0};
    const int polled = poll(&ready, 1, milliseconds);
    if (polled < 0 && errno == EINTR) {
        return true;
    }
    if (polled <= 0) {
        return polled == 0;
    }
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    if (got <= 0) {  // EIO: every holder of the terminal's other side has closed it
        closed_ = true;
        return false;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
    // A read may end in the middle of a sequence; Screen carries the rest over to the next one.
    screen_.feed({buffer, static_cast<std::size_t>(got)});
    return true;
}

bool ZirtTerminal::wait_until(const std::function<bool(const Screen&)>& shown) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(WAIT_BOUND_MS);
    // Checked before the first read, so a wait for something already on the screen returns at once
    // and says nothing about what a key just typed has done.
    while (!shown(screen_)) {
        const int left = left_of(deadline);
        if (left == 0 || !read_some(left)) {
            return shown(screen_);
        }
    }
    return true;
}

bool ZirtTerminal::wait_for(std::string_view text) {
    return wait_until([text](const Screen& screen) { return screen.shows(text); });
}

void ZirtTerminal::type(std::string_view bytes) {
    while (master_ >= 0 && !bytes.empty()) {
        const ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            ADD_FAILURE() << "cannot type into the terminal: " << std::strerror(errno);
            return;
        }
        // A write may take only part of the bytes; the loop sends the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ZirtTerminal::signal(int number) {
    if (pid_ > 0) {
        kill(pid_, number);
    }
}

// Keeps reading while it waits, since a program blocked on a full terminal buffer would never end.
int ZirtTerminal::wait_exit() {
    if (pid_ <= 0) {
        return -1;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(WAIT_BOUND_MS);
    bool ended = false;
    for (;;) {
        pollfd watched[2] = {{master_, POLLIN, 0}, {exitWatch_, POLLIN, 0}};
        const int left = left_of(deadline);
        if (left == 0) {
            break;
        }
        if (poll(watched, 2, left) < 0 && errno != EINTR) {
            break;
        }
        // Only noted here: output written just before the end may still be waiting, so the loop
        // goes on until there is nothing to read.
        if ((watched[1].revents & POLLIN) != 0) {
            ended = true;
        }
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (!read_some(0)) {
                break;
            }
        } else if (ended) {
            break;  // ended, and nothing more to read
        }
    }
    // The terminal can close shortly before the process is gone, so the rest of the time is spent
    // waiting for the process itself.
    if (!ended && exitWatch_ >= 0) {
        pollfd watched{exitWatch_, POLLIN, 0};
        ended = poll(&watched, 1, left_of(deadline)) > 0;
    }
    if (!ended) {
        kill(pid_, SIGKILL);
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    // The number may be reused once the child is reaped, so signal and the destructor must no
    // longer use it.
    pid_ = -1;
    // This is the raw wait status, to be read with WIFEXITED and its kin: exit code 127 comes back
    // as 32512.
    return ended ? status : -1;
}

bool ZirtTerminal::settings_restored() const {
    termios now{};
    return master_ >= 0 && tcgetattr(master_, &now) == 0 && settings_bytes(now) == initialSettings_;
}

}  // namespace zirt::testing
