// Startup, the last error and the stream calls: socket, connect, recv, send, closesocket.
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/kernel/tick_clock.h"
#include "platform/winsock/net.h"
#include "platform/winsock/socket_internal.h"

namespace zirt::platform::winsock {
namespace {

// Checks arguments and socket state, then drives non-blocking descriptors either in step with the
// caller or through polling. A blocking connect or recv waits inside the call with net::wait_for,
// while a non-blocking one returns at once and leaves the rest to the polling set up by
// update_polling. Output the connection does not take at once stays in the socket's own buffer,
// which later sends, waits and the close try to empty. The startup count and last error are shared
// by the whole program, and socket calls are refused until a WSAStartup has succeeded.
struct ApiState {
    int startups = 0;
    int lastError = 0;
};

ApiState& api() {
    static ApiState instance;
    return instance;
}

bool started() {
    return api().startups > 0;
}

// A blocking TLS connect's handshake, bounded in real time by the connect time-out as a whole.
int wait_for_handshake(Socket& socket) {
    using Clock = std::chrono::steady_clock;
    // Fixed once before the loop, so every wait gets only the time still left and a peer that
    // trickles bytes cannot stretch the handshake.
    auto deadline = Clock::now() + std::chrono::milliseconds(connect_timeout());
    tls_begin_handshake(socket);
    for (;;) {
        int error = 0;
        Handshake outcome = tls_advance_handshake(socket, error);
        if (outcome == Handshake::Accepted) {
            socket.phase = Phase::Connected;
            return 0;
        }
        if (outcome == Handshake::Failed) {
            socket.phase = Phase::Idle;
            socket.output.clear();
            return fail(error);
        }
        // Rounded up: 0.4 ms left becomes a 1 ms wait, where truncating to 0 would end the
        // handshake early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // POLLOUT is asked for only while output is buffered; an idle connection is nearly always
        // writable, so the loop would otherwise spin.
        short wanted = static_cast<short>(POLLIN | (socket.output.empty() ? 0 : POLLOUT));
        short ready =
            left <= 0 ? 0 : net::wait_for(socket.descriptor, wanted, static_cast<int>(left));
        // The buffered handshake bytes belong to this attempt alone, so they are dropped along
        // with the connection.
        if (ready == 0) {
            net::abort_connect(socket.descriptor);
            socket.phase = Phase::Idle;
            socket.output.clear();
            return fail(WSAETIMEDOUT);
        }
        // Input needs no branch here, because the next turn calls tls_advance_handshake again.
        if (ready & POLLOUT) {
            flush_output(socket);
        }
    }
}

// Takes 0 or an errno. With TLS the phase stays Connecting after the TCP connect succeeds, and
// only wait_for_handshake moves it to Connected.
int end_blocking_connect(Socket& socket, int outcome) {
    if (outcome != 0) {
        socket.phase = Phase::Idle;
        return fail(connect_error_from_errno(outcome));
    }
    if (socket.tls != nullptr) {
        return wait_for_handshake(socket);
    }
    socket.phase = Phase::Connected;
    return 0;
}

// A blocking connect: the kernel's own wait, bounded by the connect time-out in real time (the
// program is stopped meanwhile, so nobody could move a test clock).
int wait_for_connect(Socket& socket) {
    // Writability says only that the attempt is over, not that it succeeded; connect_outcome below
    // tells which.
    short ready = net::wait_for(socket.descriptor, POLLOUT, static_cast<int>(connect_timeout()));
    if (ready == 0) {
        net::abort_connect(socket.descriptor);
        return end_blocking_connect(socket, ETIMEDOUT);
    }
    return end_blocking_connect(socket, net::connect_outcome(socket.descriptor));
}

// Clears what an earlier failed attempt left behind, since the same socket may connect again. Old
// errors would otherwise make the new connection's send or recv fail at once.
void start_connection(Socket& socket) {
    socket.inputEnded = false;
    socket.endError = 0;
    socket.sendError = 0;
    socket.readOffered = false;
    socket.closeOffered = false;
    socket.output.clear();
    socket.phase = Phase::Connecting;
    socket.connectStarted = GetTickCount();
}

// A blocking recv waits for input, writing buffered output meanwhile: the peer may be waiting for
// it before it answers.
void wait_for_input(Socket& socket) {
    for (;;) {
        short wanted = POLLIN | (socket.output.empty() ? 0 : POLLOUT);
        // No time-out: a blocking recv may wait for as long as the peer stays silent.
        short ready = net::wait_for(socket.descriptor, wanted, -1);
        if (ready & POLLOUT) {
            flush_output(socket);
        }
        // poll reports POLLHUP and POLLERR unasked. They end the wait too, so that the caller's
        // next read picks up the end or the error.
        if (ready & (POLLIN | POLLHUP | POLLERR)) {
            return;
        }
    }
}

// Returns the first bytes available, which may be fewer than asked for. The loop repeats after
// -EINTR, after a wait and after an orderly end, which the inputEnded test then reports.
int receive_now(Socket& socket, char* buffer, int length, bool peek) {
    for (;;) {
        if (socket.inputEnded) {
            // The end is remembered, so later calls give the same answer: 0 after an orderly end,
            // the same error after a failure.
            return socket.endError == 0 ? 0 : fail(socket.endError);
        }
        auto size = static_cast<size_t>(length);
        long count = socket.tls != nullptr ? tls_receive(socket, buffer, size, peek)
                                           : net::receive(socket.descriptor, buffer, size, peek);
        if (count > 0) {
            return static_cast<int>(count);
        }
        if (count == 0) {
            end_input(socket, 0);
        } else if (count == -EAGAIN) {
            if (socket.nonBlocking) {
                return fail(WSAEWOULDBLOCK);
            }
            wait_for_input(socket);
        } else if (count != -EINTR) {
            int error = error_from_errno(static_cast<int>(-count));
            end_input(socket, error);
            return fail(error);
        }
    }
}

// Takes the whole text or nothing: what the connection does not take now is kept for later. A TLS
// socket's text goes into records (or waits for the handshake), which take the same room.
int queue_output(Socket& socket, const char* buffer, int length) {
    auto size = static_cast<size_t>(length);
    if (socket.phase == Phase::Connected && !socket.output.empty()) {
        flush_output(socket);  // make room first
        if (socket.sendError != 0) {
            return fail(socket.sendError);
        }
    }
    // The whole text is counted, even though the connection might take part of it now, because a
    // refusal must come before any byte is sent. Filling the limit exactly is allowed.
    if (socket.output.size() + tls_held_output(socket) + size > MAX_SOCKET_OUTPUT) {
        socket.writeOwed = true;
        return fail(WSAENOBUFS);
    }
    if (socket.tls != nullptr) {
        tls_send(socket, buffer, size);
        update_polling(socket);
        return socket.sendError != 0 ? fail(socket.sendError) : length;
    }
    size_t taken = 0;
    // Writes directly only when nothing is buffered, or the new bytes would overtake older ones.
    // While still connecting, everything goes to the buffer.
    if (socket.phase == Phase::Connected && socket.output.empty()) {
        long written = net::transmit(socket.descriptor, buffer, size);
        if (written < 0 && written != -EAGAIN && written != -EINTR) {
            socket.sendError = error_from_errno(static_cast<int>(-written));
            return fail(socket.sendError);
        }
        // With 1000 bytes given and 600 written, the last 400 are buffered and the caller is told
        // 1000. After -EAGAIN or -EINTR nothing was taken, so all 1000 are buffered.
        taken = written > 0 ? static_cast<size_t>(written) : 0;
    }
    if (taken < size) {
        socket.output.append(buffer + taken, size - taken);
    }
    update_polling(socket);
    return length;
}

// A connection that still works lingers, so that what was sent reaches the peer even while the
// peer keeps sending (a close with unread input would reset it).
// A TLS socket says close_notify first; one still handshaking has nothing it could send.
void close_record(Socket& socket, bool mayLinger) {
    // Comes first because the descriptor is about to be closed or handed to linger, which
    // registers its own I/O source for it.
    forget_polling(socket);
    // Also covers a plain socket still connecting: text queued before the connect finished is
    // worth lingering for.
    bool underWay = socket.phase != Phase::Idle && socket.tls == nullptr;
    if (socket.phase == Phase::Connected && socket.tls != nullptr && socket.sendError == 0) {
        tls_close_notify(socket);
    }
    if (socket.phase == Phase::Connected && !socket.output.empty()) {
        flush_output(socket);
    }
    bool working =
        socket.phase == Phase::Connected && socket.sendError == 0 && socket.endError == 0;
    // A working connection lingers even with an empty buffer, since the system may still hold
    // unacknowledged bytes.
    if (mayLinger && (working || (underWay && !socket.output.empty()))) {
        // The descriptor and the buffer now belong to the lingering entry, so nothing here may
        // close or use them.
        linger(socket.descriptor, std::move(socket.output));
    } else if (socket.phase == Phase::Connected && socket.output.empty()) {
        net::close_gracefully(socket.descriptor);
    } else {
        net::close_descriptor(socket.descriptor);
    }
    // Last, as the record is gone afterwards and the reference must not be used again.
    remove_socket(socket.handle);
}

}  // namespace

// Besides testing for a startup, this lets overdue deadlines run on each socket call that passes
// through it.
bool check_started() {
    if (!started()) {
        fail(WSANOTINITIALISED);
        return false;
    }
    check_deadlines();
    return true;
}

// Looks the handle up after the deadlines have run, so the pointer reflects whatever they changed.
// On null the error has already been set, and callers just return.
Socket* checked_socket(SOCKET handle) {
    if (!check_started()) {
        return nullptr;
    }
    Socket* socket = find_socket(handle);
    if (socket == nullptr) {
        fail(WSAENOTSOCK);
    }
    return socket;
}

}  // namespace zirt::platform::winsock

using namespace zirt::platform::winsock;

int WSAStartup(WORD versionRequested, WSADATA* data) {
    if (data == nullptr) {
        return WSAEFAULT;
    }
    // The major version is in the low byte: 0x0101 is 1.1, 0x0002 is 2.0 and is accepted but
    // answered with 1.1, and 0x0001 is 1.0 and is refused.
    int major = versionRequested & 0xFF;
    int minor = versionRequested >> 8;
    if (major < 1 || (major == 1 && minor < 1)) {
        return WSAVERNOTSUPPORTED;
    }
    *data = WSADATA{};
    data->wVersion = 0x0101;
    data->wHighVersion = 0x0101;
    std::snprintf(data->szDescription, sizeof data->szDescription, "ZIRT sockets 1.1");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    data->iMaxSockets = max_sockets();
    data->iMaxUdpDg = 0;
    // Counted only on success, so a refused startup needs no matching WSACleanup.
    ++api().startups;
    return 0;
}

// The last matching cleanup closes every socket: buffered output gets one more write, no lingering.
int WSACleanup() {
    if (!started()) {
        return fail(WSANOTINITIALISED);
    }
    if (--api().startups > 0) {
        return 0;
    }
    for (Socket* socket : all_sockets()) {
        close_record(*socket, false);
    }
    // Sockets closed earlier may still be lingering; each gets a last write and is closed without
    // further waiting.
    close_all_lingering();
    destroy_relay();
    return 0;
}

int WSAGetLastError() {
    return api().lastError;
}

void WSASetLastError(int error) {
    api().lastError = error;
}

SOCKET socket(int family, int type, int protocol) {
    if (!check_started()) {
        return INVALID_SOCKET;
    }
    int error = 0;
    if (family != AF_INET) {
        error = WSAEAFNOSUPPORT;
    } else if (type != SOCK_STREAM) {
        error = WSAESOCKTNOSUPPORT;
    } else if (protocol != 0 && protocol != IPPROTO_TCP) {
        error = WSAEPROTONOSUPPORT;
    }
    if (error != 0) {
        fail(error);
        return INVALID_SOCKET;
    }
    int descriptor = zirt::platform::net::open_stream();
    if (descriptor < 0) {
        fail(error_from_errno(-descriptor));
        return INVALID_SOCKET;
    }
    Socket* record = add_socket(descriptor);
    if (record == nullptr) {
        // No record took ownership of the descriptor, so it must be closed here or it would leak.
        zirt::platform::net::close_descriptor(descriptor);
        fail(WSAEMFILE);
        return INVALID_SOCKET;
    }
    return record->handle;
}

int closesocket(SOCKET s) {
    Socket* socket = checked_socket(s);
    if (socket == nullptr) {
        return SOCKET_ERROR;
    }
    close_record(*socket, true);
    return 0;
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
    Socket* socket = checked_socket(s);
    if (socket == nullptr) {
        return SOCKET_ERROR;
    }
    if (name == nullptr || nameLength < static_cast<int>(sizeof(sockaddr_in))) {
        return fail(WSAEFAULT);
    }
    sockaddr_in to{};
    // Copied out because the caller's pointer need not be aligned for sockaddr_in.
    std::memcpy(&to, name, sizeof to);
    if (to.sin_family != AF_INET) {
        return fail(WSAEAFNOSUPPORT);
    }
    if (to.sin_addr.s_addr == INADDR_ANY || to.sin_port == 0) {
        return fail(WSAEADDRNOTAVAIL);
    }
    if (socket->phase == Phase::Connected) {
        return fail(WSAEISCONN);
    }
    if (socket->phase == Phase::Connecting || tls_spent(*socket)) {
        return fail(WSAEINVAL);  // 1.1 reports a connect already under way so
    }
    // Runs only after every check has passed, so a refused call leaves the socket's state as it
    // was.
    start_connection(*socket);
    int begun =
        zirt::platform::net::start_connect(socket->descriptor, {to.sin_addr.s_addr, to.sin_port});
    if (!socket->nonBlocking) {
        return begun == EINPROGRESS ? wait_for_connect(*socket)
                                    : end_blocking_connect(*socket, begun);
    }
    // Non-blocking: the outcome always comes as FD_CONNECT, even when it is known at once.
    if (begun != EINPROGRESS) {
        // An errno that is not a connect outcome means the attempt never began, so it is returned
        // directly instead of being announced later.
        if (begun != 0 && !is_connect_outcome(begun)) {
            socket->phase = Phase::Idle;
            return fail(error_from_errno(begun));
        }
        finish_connect(*socket, begun);
    }
    update_polling(*socket);
    watch_deadlines();
    return fail(WSAEWOULDBLOCK);
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    Socket* socket = checked_socket(s);
    if (socket == nullptr) {
        return SOCKET_ERROR;
    }
    if (length < 0 || (buffer == nullptr && length > 0)) {
        return fail(WSAEFAULT);
    }
    if ((flags & ~MSG_PEEK) != 0) {
        return fail(WSAEOPNOTSUPP);
    }
    if (socket->phase != Phase::Connected) {
        return fail(WSAENOTCONN);
    }
    socket->readOffered = false;  // the next poll pass offers FD_READ again if data is left
    // A zero-length read never touches the stream, so its 0 does not mean the end.
    int result = length == 0 ? 0 : receive_now(*socket, buffer, length, (flags & MSG_PEEK) != 0);
    offer_held_input(*socket);
    update_polling(*socket);
    return result;
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    Socket* socket = checked_socket(s);
    if (socket == nullptr) {
        return SOCKET_ERROR;
    }
    if (length < 0 || (buffer == nullptr && length > 0)) {
        return fail(WSAEFAULT);
    }
    if ((flags & ~MSG_DONTROUTE) != 0) {
        return fail(WSAEOPNOTSUPP);
    }
    // Connecting is allowed through: queue_output keeps the text until the connection is up.
    if (socket->phase == Phase::Idle) {
        return fail(WSAENOTCONN);
    }
    if (socket->sendError != 0) {
        return fail(socket->sendError);
    }
    // Only a reset stops sending; after an orderly end of input the peer may still be reading.
    if (socket->inputEnded && socket->endError == WSAECONNRESET) {
        return fail(WSAECONNRESET);
    }
    return length == 0 ? 0 : queue_output(*socket, buffer, length);
}

// Counts only the socket's own buffer, not output held by TLS or by the system; an unknown handle
// gives 0.
unsigned long zirt::platform::queued_output_bytes(SOCKET s) {
    Socket* socket = find_socket(s);
    return socket == nullptr ? 0 : socket->output.size();
}

// Must be called before connect, and only once per socket, while the phase is Idle.
int zirt::platform::make_tls_socket(SOCKET s, const char* hostName, const char* pin) {
    Socket* socket = checked_socket(s);
    if (socket == nullptr) {
        return SOCKET_ERROR;
    }
    if (hostName == nullptr || hostName[0] == '\0') {
        return fail(WSAEFAULT);
    }
    if (socket->phase == Phase::Connected) {
        return fail(WSAEISCONN);
    }
    if (socket->phase == Phase::Connecting || socket->tls != nullptr) {
        return fail(WSAEINVAL);
    }
    socket->tls = new_tls_link(hostName, pin);
    return socket->tls != nullptr ? 0 : fail(WSAENOBUFS);
}

bool zirt::platform::is_tls_socket(SOCKET s) {
    Socket* socket = find_socket(s);
    return socket != nullptr && socket->tls != nullptr;
}

// Returns false and leaves the caller's record untouched when the socket is unknown, has no
// recorded failure, or the pointer is null.
bool zirt::platform::tls_failure(SOCKET s, TlsFailure* failure) {
    Socket* socket = find_socket(s);
    const TlsFailure* found = socket == nullptr ? nullptr : tls_failure_of(*socket);
    if (found == nullptr || failure == nullptr) {
        return false;
    }
    *failure = *found;
    return true;
}
