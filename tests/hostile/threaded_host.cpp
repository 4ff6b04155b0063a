/*
 * Plays the remote end of one TCP connection on a loopback port, with a caller's script deciding
 * what is written. A thread accepts the client and runs the script on it; sending, waiting and
 * pausing read through take_input, which hands the bytes to the host's buffer. The caller's thread
 * shares that buffer under a mutex, and a condition variable wakes it when bytes arrive. The stop
 * flag is looked at between short polls, so the destructor can join the thread.
 */
#include "hostile/threaded_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace zirt::testing {
namespace {

// A poll's slice: how soon the thread sees the stop flag.
constexpr int SLICE_MS = 20;

}  // namespace

// Nothing to read yet, or a signal cutting in, still counts as true; false means the client closed
// its side (recv gives 0) or a real error.
bool HostConnection::take_input() {
    char buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
        host_.add_received(buffer, static_cast<std::size_t>(got));
        return true;
    }
    return got < 0 && (errno == EAGAIN || errno == EINTR);
}

bool HostConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (stop_.load()) {
            return false;
        }
        pollfd ready{fd_, POLLIN | POLLOUT, 0};
        if (::poll(&ready, 1, SLICE_MS) < 0 && errno != EINTR) {
            return false;
        }
        // Reading between writes keeps both ends moving, since a client stuck on its own output
        // may not read ours. It precedes the hang-up check so that input still waiting gets a
        // read.
        if ((ready.revents & POLLIN) != 0 && !take_input()) {
            return false;
        }
        if ((ready.revents & (POLLERR | POLLHUP)) != 0) {
            return false;
        }
        if ((ready.revents & POLLOUT) != 0) {
            const ssize_t put =
                ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (put < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            }
            // The kernel may take only part: 300 of 1000 bytes leaves 700 for the next turn.
            bytes.remove_prefix(put > 0 ? static_cast<std::size_t>(put) : 0);
        }
    }
    return true;
}

bool HostConnection::wait_for(std::string_view text) {
    // Looks before it reads, so text that came earlier counts at once.
    while (host_.received().find(text) == std::string::npos) {
        if (stop_.load()) {
            return false;
        }
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, SLICE_MS) > 0 && !take_input()) {
            return false;
        }
    }
    return true;
}

bool HostConnection::pause(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stop_.load()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            return true;
        }
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(std::min<long>(left, SLICE_MS))) > 0 &&
            !take_input()) {
            return false;
        }
    }
    return false;
}

ThreadedHost::ThreadedHost(Script script) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left 0, so the system picks one and getsockname writes it back. On failure
    // port() stays 0 and no thread starts.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, script = std::move(script)] { serve(script); });
}

ThreadedHost::~ThreadedHost() {
    // The order matters: the thread polls listener_ until it sees the flag, so the descriptor may
    // be closed only after the join.
    stop_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

void ThreadedHost::serve(Script script) {
    int fd = -1;
    while (fd < 0 && !stop_.load()) {
        pollfd ready{listener_, POLLIN, 0};
        if (::poll(&ready, 1, SLICE_MS) > 0) {
            fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
    }
    if (fd < 0) {
        return;
    }
    HostConnection connection(fd, stop_, *this);
    script(connection);
    done_.store(true);
    // Goes on taking in what is typed until the client leaves or the host stops.
    connection.wait_for(std::string_view("\x01\x02\x03 never sent", 14));
    ::close(fd);
}

void ThreadedHost::add_received(const char* bytes, std::size_t count) {
    {
        // The lock ends before the notify, so a woken waiter need not block on it again.
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(bytes, count);
    }
    arrived_.notify_all();
}

std::string ThreadedHost::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

bool ThreadedHost::wait_received(std::string_view text, int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [&] { return received_.find(text) != std::string::npos; });
}

}  // namespace zirt::testing
