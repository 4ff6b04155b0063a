// POSIX sockets for the far end; never includes winsock.h.
#include "support/loopback_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "platform/kernel/instances.h"
#include "platform/user/message_queue.h"
#include "platform/user/windows.h"

namespace zirt::testing {
namespace {

// Long enough for a loopback byte to arrive many times over, short enough that a test that
// waits for something that never comes fails within seconds.
constexpr long MAX_IDLE_ITERATIONS = 5'000'000;

// Port 0, when bound, lets the system pick a free one. Address and port are both stored in network
// byte order.
sockaddr_in loopback(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Hands the result through, so that a call can be wrapped where it stands.
int must(int result, const char* what) {
    if (result < 0) {
        throw std::runtime_error(std::string(what) + " failed: errno " + std::to_string(errno));
    }
    return result;
}

// A socket bound to 127.0.0.1 on a port of the system's choice.
int bound_socket(unsigned short* port, int receiveBuffer = 0) {
    int descriptor =
        must(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0), "socket");
    // Set before the socket listens, because accepted sockets take their buffer size from it. 0
    // keeps the system's default.
    if (receiveBuffer > 0) {
        ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address = loopback(0);
    must(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), "bind");
    socklen_t length = sizeof address;
    // The socket was bound to port 0, so the port that was really chosen has to be asked for.
    must(::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length), "getsockname");
    *port = ntohs(address.sin_port);
    return descriptor;
}

}  // namespace

// Leaves -1 in the source, so that just one object closes the descriptor.
LoopbackPeer::LoopbackPeer(LoopbackPeer&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      received_(std::move(other.received_)),
      ended_(other.ended_),
      reset_(other.reset_) {}

LoopbackPeer& LoopbackPeer::operator=(LoopbackPeer&& other) noexcept {
    // Without this test, moving an object onto itself would close its own connection.
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        received_ = std::move(other.received_);
        ended_ = other.ended_;
        reset_ = other.reset_;
    }
    return *this;
}

LoopbackPeer::~LoopbackPeer() {
    close();
}

// Stops at the first refusal, such as a full socket buffer, and returns how much was taken,
// possibly 0. MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
// that would end the test program.
std::size_t LoopbackPeer::write_some(std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::send(descriptor_, bytes.data() + written, bytes.size() - written,
                               MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count <= 0) {
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    return written;
}

// Waits without a time limit while the socket buffer is full, so the other end has to be read from
// another thread or process meanwhile. An interrupted call is tried again. After false, part of
// the bytes may already have been sent.
bool LoopbackPeer::write_all(const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t count = ::send(descriptor_, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count > 0) {
            bytes += count;
            length -= static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EAGAIN) {
            pollfd entry{descriptor_, POLLOUT, 0};
            ::poll(&entry, 1, -1);
        } else if (count < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Takes what has arrived without waiting for more, appends it to received_ and returns just the
// count of this call. Once the end has been seen, later calls return 0 without touching the
// socket.
std::size_t LoopbackPeer::read_available() {
    std::size_t total = 0;
    char chunk[65536];
    while (!ended_) {
        ssize_t count = ::recv(descriptor_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count > 0) {
            received_.append(chunk, static_cast<std::size_t>(count));
            total += static_cast<std::size_t>(count);
        } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
            // An orderly close (0) and a failure both end the stream; reset_ tells a connection
            // reset from the other endings. errno is looked at just for a negative count, since it
            // means nothing otherwise.
            ended_ = true;
            reset_ = count < 0 && errno == ECONNRESET;
        } else if (errno == EAGAIN) {
            break;
        }
    }
    return total;
}

// A non-blocking connect shows its completion by the socket becoming writable, but a failed one
// does so too, so SO_ERROR decides. Gives up after 10 seconds.
bool LoopbackPeer::wait_connected() {
    pollfd entry{descriptor_, POLLOUT, 0};
    if (::poll(&entry, 1, 10000) != 1) {
        return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0;
}

// Linux does not keep this option set for good, so it has to be asked for again each time it
// matters.
void LoopbackPeer::acknowledge_now() {
    int quick = 1;
    ::setsockopt(descriptor_, IPPROTO_TCP, TCP_QUICKACK, &quick, sizeof quick);
}

void LoopbackPeer::close() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        // Makes a second close, and the one in the destructor, do nothing; otherwise they could
        // hit a descriptor number that has been reused.
        descriptor_ = -1;
    }
}

// Closes one direction only: the program reads the end of the stream, while this side can still
// receive.
void LoopbackPeer::close_sending() {
    if (descriptor_ >= 0) {
        ::shutdown(descriptor_, SHUT_WR);
    }
}

void LoopbackPeer::reset() {
    if (descriptor_ >= 0) {
        // Lingering for zero seconds makes close drop the connection with a reset instead of the
        // normal ending.
        linger abortive{1, 0};
        ::setsockopt(descriptor_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    }
    close();
}

// Usually returns while the connection is still being made, which EINPROGRESS stands for;
// wait_connected tells how it went.
LoopbackPeer LoopbackPeer::connect_to(unsigned short port) {
    int descriptor =
        must(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0), "socket");
    sockaddr_in address = loopback(port);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ::close(descriptor);
        throw std::runtime_error("connect failed");
    }
    return LoopbackPeer(descriptor);
}

LoopbackListener::LoopbackListener(int backlog, int receiveBuffer) {
    descriptor_ = bound_socket(&port_, receiveBuffer);
    must(::listen(descriptor_, backlog), "listen");
}

LoopbackListener::~LoopbackListener() {
    ::close(descriptor_);
}

LoopbackPeer LoopbackListener::accept() {
    // The listening socket is non-blocking, so this does not wait: with no connection pending the
    // returned peer holds the descriptor -1.
    int descriptor = ::accept4(descriptor_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // A host's small writes go out at once: held back for an ACK the program delays (as it does
    // once it has sent something itself), a line would not be there when the test looks.
    int noDelay = 1;
    if (descriptor >= 0) {
        ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    }
    return LoopbackPeer(descriptor);
}

// Bound but never listening, so connecting to the port is refused. Keeping the socket open stops
// others from being given the same port.
ClosedPort::ClosedPort() {
    descriptor_ = bound_socket(&port_);
}

ClosedPort::~ClosedPort() {
    ::close(descriptor_);
}

NotificationSink::NotificationSink() {
    constexpr const char* CLASS = "NOTIFICATION_SINK";
    WNDCLASS info{};
    // The class is shared by the sinks, so it is registered just when the window system does not
    // know it yet.
    if (!GetClassInfo(zirt::platform::program_instance(), CLASS, &info)) {
        info = WNDCLASS{};
        info.lpfnWndProc = procedure;
        info.cbWndExtra = 4;
        info.hInstance = zirt::platform::program_instance();
        info.lpszClassName = CLASS;
        RegisterClass(&info);
    }
    hwnd_ = CreateWindow(CLASS, "sink", WS_POPUP, 0, 0, 0, 0, 0, 0,
                         zirt::platform::program_instance(), nullptr);
    if (hwnd_ == 0) {
        throw std::runtime_error("cannot make the notification sink");
    }
    // Ties the window to this object by address, so the sink must stay where it is while the
    // window lives. Messages sent during CreateWindow arrive before this and find a null pointer,
    // which procedure passes on to DefWindowProc.
    SetWindowLong(hwnd_, 0, reinterpret_cast<LONG_PTR>(this));
}

NotificationSink::~NotificationSink() {
    DestroyWindow(hwnd_);
}

std::size_t NotificationSink::count(unsigned event) const {
    std::size_t found = 0;
    for (const Notification& notification : received_) {
        found += notification.event == event ? 1 : 0;
    }
    return found;
}

LRESULT NotificationSink::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* sink = reinterpret_cast<NotificationSink*>(GetWindowLong(hwnd, 0));
    if (message != MESSAGE || sink == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    // The layout of a WSAAsyncSelect message: the socket in wParam, the event in the low word of
    // lParam and the error code in the high word.
    Notification notification{wParam, LOWORD(lParam), HIWORD(lParam)};
    // Recorded before the callback runs, so that count() called from there already includes this
    // one. The callback gets the local copy, which stays valid if received_ grows meanwhile.
    sink->received_.push_back(notification);
    if (sink->on_notification) {
        sink->on_notification(notification);
    }
    return 0;
}

// Runs the message loop on the calling thread until done() holds, which is checked before each
// turn. The limit counts turns in a row without progress, not time: a dispatched message or a step
// that returns true sets it back to 0, so a long transfer is not cut off. An empty step is
// allowed.
bool pump_until(const std::function<bool()>& done, const std::function<bool()>& step) {
    long idle = 0;
    MSG msg{};
    while (!done()) {
        bool progress = step && step();
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
            progress = true;
        }
        idle = progress ? 0 : idle + 1;
        if (idle > MAX_IDLE_ITERATIONS) {
            return false;
        }
    }
    return true;
}

// Each byte depends on its absolute position alone, so pieces made separately fit together:
// sequence_text(5, 3) equals bytes 5 to 7 of sequence_text(0, 8). The byte is the top one of a
// 32-bit product, which gives 0x00, 0x9E and 0x3C for positions 0, 1 and 2.
std::string sequence_text(std::size_t offset, std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        auto position = static_cast<std::uint32_t>(offset + i);
        text[i] = static_cast<char>((position * 0x9E3779B1u) >> 24);
    }
    return text;
}

// Expects the text to start at offset 0 of the sequence. npos means that what arrived is right,
// not that it is complete: a shortened or empty text matches too, so the length needs its own
// check.
std::size_t first_sequence_mismatch(std::string_view received) {
    std::string expected = sequence_text(0, received.size());
    for (std::size_t i = 0; i < received.size(); ++i) {
        if (received[i] != expected[i]) {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace zirt::testing
