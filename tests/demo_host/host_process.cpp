/*
 * Runs the demo host as a child process and talks to it over loopback sockets. HostProcess sends
 * the child's standard output into a pipe and its standard error into a temporary file, takes the
 * port from the pipe's first line, and follows the child's end through a process descriptor.
 * HostClient gathers what it receives in one growing buffer. Its waits all go through read_more(),
 * whose end and timeout flags make later waits fail at once, while a mark into the buffer
 * separates what until() has handed out from what is still to be searched.
 */
#include "demo_host/host_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace zirt::testing {
namespace {

// Generous: a wait that takes this long has failed; one that succeeds takes milliseconds.
constexpr int WAIT_BOUND_MS = 10000;

// A hang-up or socket error also counts as readable, so the read that follows finds the end of the
// stream. An interrupted poll starts again with the full bound.
bool wait_readable(int fd) {
    pollfd watched{fd, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&watched, 1, WAIT_BOUND_MS);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The first line the host writes on standard output: its port.
unsigned short read_port(int fd) {
    std::string text;
    char c = 0;
    while (text.size() < 16 && wait_readable(fd) && read(fd, &c, 1) == 1 && c != '\n') {
        text += c;
    }
    // c still holds the last byte read, so a line cut off by end of file, a timeout or the 16-byte
    // limit fails here. Five digits at most keep atoi in range: "99999" converts, and the port
    // check below turns it away.
    if (c != '\n' || text.empty() || text.size() > 5) {
        return 0;
    }
    for (char digit : text) {
        if (!std::isdigit(static_cast<unsigned char>(digit))) {
            return 0;
        }
    }
    int port = std::atoi(text.c_str());
    return port > 0 && port < 65536 ? static_cast<unsigned short>(port) : 0;
}

std::string new_log_path() {
    std::string pattern = (std::filesystem::temp_directory_path() / "demo-host-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        return {};
    }
    // mkstemp has put the real name into pattern. The file must stay on disk, because the host's
    // standard error is opened without O_CREAT.
    close(fd);
    return pattern;
}

}  // namespace

HostProcess::HostProcess(std::vector<std::string> options) {
    logPath_ = new_log_path();
    int out[2];
    // Close-on-exec keeps both pipe ends out of the host; the copy made on descriptor 1 does not
    // inherit the flag.
    if (logPath_.empty() || pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no log file or pipe for the host";
        return;
    }
    std::string program = ZIRT_DEMO_HOST;
    // These pointers lead into program, options and anyPort, so those strings must stay unchanged
    // until posix_spawn returns.
    std::vector<char*> argv{program.data()};
    for (std::string& option : options) {
        argv.push_back(option.data());
    }
    std::string anyPort = "0";
    argv.push_back(anyPort.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, logPath_.c_str(), O_WRONLY | O_TRUNC, 0);
    int failure = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, read_port would never see end of file from a host that died early
    // and would wait out the whole bound.
    close(out[1]);
    if (failure != 0) {
        pid_ = -1;
        close(out[0]);
        ADD_FAILURE() << "cannot start " << program;
        return;
    }
    // A process descriptor can be polled with a time limit, which waitpid cannot do.
    exitWatch_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    port_ = read_port(out[0]);
    close(out[0]);
    EXPECT_NE(port_, 0) << "the host printed no port; its log:\n" << log();
}

HostProcess::~HostProcess() {
    if (pid_ > 0) {
        stop(SIGKILL);
    }
    if (exitWatch_ >= 0) {
        close(exitWatch_);
    }
    if (!logPath_.empty()) {
        std::filesystem::remove(logPath_);
    }
}

int HostProcess::stop(int signal) {
    if (pid_ <= 0) {
        return -1;
    }
    kill(pid_, signal);
    // After the bound the host is killed, so that the waitpid below can return.
    if (exitWatch_ >= 0 && !wait_readable(exitWatch_)) {
        kill(pid_, SIGKILL);
    }
    int status = 0;
    pid_t ended = waitpid(pid_, &status, 0);
    // Once reaped, the number may belong to another process. Clearing it makes a second stop()
    // return -1 and keeps the destructor from signalling.
    pid_ = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HostProcess::running() const {
    if (pid_ <= 0) {
        return false;
    }
    pollfd watched{exitWatch_, POLLIN, 0};
    // A zero timeout only looks: 0 means the descriptor is not readable yet, so the process has
    // not ended. Nothing is reaped here, and stop() can still collect the status.
    return exitWatch_ >= 0 && poll(&watched, 1, 0) == 0;
}

std::string HostProcess::log() const {
    std::ifstream file(logPath_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

HostClient::HostClient(unsigned short port, int receiveBuffer) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return;
    }
    if (receiveBuffer > 0) {
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A blocking connect on loopback ends at once: accepted into the backlog, or refused.
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    // Set only after connecting, since a non-blocking connect would return EINPROGRESS and be
    // taken for a failure above.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Lines go out as they are written, as a player's client sends them.
    int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

HostClient::HostClient(HostClient&& other) noexcept
    : fd_(other.fd_),
      received_(std::move(other.received_)),
      seen_(other.seen_),
      ended_(other.ended_),
      reset_(other.reset_),
      stalled_(other.stalled_) {
    // Leaves the moved-from client unconnected, so only one destructor closes the socket.
    other.fd_ = -1;
}

HostClient::~HostClient() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool HostClient::send(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished host into an error return instead of a SIGPIPE that would
        // end the test program. A partial send drops what went out and loops for the rest.
        ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        pollfd watched{fd_, POLLOUT, 0};
        if (sent == 0 || errno != EAGAIN || poll(&watched, 1, WAIT_BOUND_MS) <= 0) {
            return false;
        }
    }
    return fd_ >= 0;
}

bool HostClient::read_more() {
    if (fd_ < 0 || ended_ || stalled_) {
        return false;
    }
    if (!wait_readable(fd_)) {
        stalled_ = true;  // the waits after this one fail at once, so the test ends soon
        return false;
    }
    char buffer[65536];
    ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
    if (got > 0) {
        received_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        // True means "look again", not that bytes arrived.
        return true;
    }
    ended_ = true;
    // Zero bytes is an orderly end; any other receive error is recorded as a reset.
    reset_ = got < 0;
    return false;
}

std::optional<std::string> HostClient::until(std::string_view text) {
    std::size_t found = received_.find(text, seen_);
    while (found == std::string::npos) {
        std::size_t before = received_.size();
        if (!read_more()) {
            return std::nullopt;
        }
        // Look again only where the text could now end.
        std::size_t from = before >= text.size() ? before - text.size() + 1 : 0;
        // With 10 bytes before the read and a 5-byte text, the search resumes at 6, as the last 4
        // old bytes may begin a match. It never goes back before seen_, which earlier waits have
        // used up.
        found = received_.find(text, std::max(from, seen_));
    }
    std::size_t end = found + text.size();
    std::string span = received_.substr(seen_, end - seen_);
    // With "abcdef" received, seen_ at 1 and "cd" wanted, the span is "bcd" and seen_ becomes 4. A
    // failed wait leaves seen_ where it was.
    seen_ = end;
    return span;
}

bool HostClient::until_all(const std::function<bool(const std::string&)>& done) {
    // The test gets the whole buffer, including what until() has passed, and seen_ does not move.
    while (!done(received_)) {
        if (!read_more()) {
            return false;
        }
    }
    return true;
}

bool HostClient::until_end() {
    while (read_more()) {
    }
    return ended_;
}

HostClient logged_in(unsigned short port, std::string_view name, std::string_view password,
                     int receiveBuffer) {
    HostClient client(port, receiveBuffer);
    std::string proper(name);
    proper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(proper[0])));
    // Each answer goes out only after its question has arrived, and the first failure skips the
    // rest. For "hero" the last wait is for "Welcome, Hero."; the client is returned even when the
    // login failed.
    bool in = client.until("What is your name?") && client.line(name) &&
              client.until("Password:") && client.line(password) &&
              client.until("Welcome, " + proper + ".");
    EXPECT_TRUE(in) << name << " did not log in; received:\n" << client.received();
    return client;
}

}  // namespace zirt::testing
