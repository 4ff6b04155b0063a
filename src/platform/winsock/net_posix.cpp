// The POSIX half of the socket layer. Only this file of the layer includes the system's socket
// headers; it must never include winsock.h.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/winsock/net.h"

namespace zirt::platform::net {
namespace {

// Both fields are copied without swapping because Endpoint already holds them in network order; a
// htons here would undo that.
sockaddr_in ipv4_address(Endpoint to) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = to.port;
    address.sin_addr.s_addr = to.host;
    return address;
}

}  // namespace

// Lines typed by a person go out at once: without TCP_NODELAY a line sent right after another
// waits for the host's acknowledgement of the first (tens of milliseconds on a delayed ACK).
int open_stream() {
    // Non-blocking and close-on-exec are set in the same call, so the descriptor never exists
    // without them. Every later call here relies on the first: start_connect must return at once.
    int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return -errno;
    }
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return descriptor;
}

// A negative descriptor is skipped, so a failed open_stream result may be passed in.
void close_descriptor(int descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

// The drain is bounded: a peer that keeps sending must not hold the program here.
void close_gracefully(int descriptor) {
    // The send side goes first, so the peer gets the end of the stream before the drain starts.
    shut_down_output(descriptor);
    // 1 << 20 is 1048576 bytes, which is 64 full reads of the 16384-byte sink.
    drop_input(descriptor, 1 << 20);
    ::close(descriptor);
}

void shut_down_output(int descriptor) {
    ::shutdown(descriptor, SHUT_WR);
}

int drop_input(int descriptor, std::size_t limit) {
    char sink[16384];
    // The limit is tested between reads only, so the last read may overshoot it by up to 16383
    // bytes.
    for (std::size_t dropped = 0; dropped < limit;) {
        ssize_t count = ::recv(descriptor, sink, sizeof sink, MSG_DONTWAIT);
        if (count > 0) {
            dropped += static_cast<std::size_t>(count);
        } else if (count == 0) {
            return 0;
        } else if (errno == EAGAIN) {
            return 1;
        } else if (errno != EINTR) {
            // EINTR matches no branch and simply reads again.
            return -errno;
        }
    }
    // The limit is used up while the stream may still go on, which callers see as the same 1 as an
    // empty queue.
    return 1;
}

long unacknowledged_output(int descriptor) {
    int queued = 0;
    // A failed ioctl counts as nothing outstanding, so a caller waiting for zero does not wait
    // forever.
    return ::ioctl(descriptor, SIOCOUTQ, &queued) == 0 ? queued : 0;
}

int start_connect(int descriptor, Endpoint to) {
    sockaddr_in address = ipv4_address(to);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return 0;
    }
    return errno;
}

// Reading SO_ERROR also clears it, so the errno is there for one call only; a caller must keep the
// result.
int connect_outcome(int descriptor) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    if (error != 0) {
        return error;
    }
    // Writable without an error can also mean "not connected" on some stacks: ask the peer's name.
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
        // A descriptor with no peer and no pending error is reported as a refused connect, so
        // callers get an ordinary connect failure.
        return errno == ENOTCONN ? ECONNREFUSED : errno;
    }
    return 0;
}

// Connecting to an AF_UNSPEC address dissolves the attempt but keeps the descriptor, which a later
// start_connect can use.
void abort_connect(int descriptor) {
    sockaddr none{};
    none.sa_family = AF_UNSPEC;
    ::connect(descriptor, &none, sizeof none);
}

long receive(int descriptor, void* buffer, std::size_t length, bool peek) {
    // With MSG_PEEK the bytes stay queued and the next receive returns them again.
    ssize_t count = ::recv(descriptor, buffer, length, MSG_DONTWAIT | (peek ? MSG_PEEK : 0));
    return count >= 0 ? static_cast<long>(count) : -errno;
}

long transmit(int descriptor, const void* buffer, std::size_t length) {
    ssize_t count = ::send(descriptor, buffer, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    return count >= 0 ? static_cast<long>(count) : -errno;
}

// Peeks at one byte, so the answer costs the stream nothing and a following receive still sees
// that byte.
int probe_input(int descriptor) {
    char byte = 0;
    ssize_t count = ::recv(descriptor, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    if (count > 0) {
        return 1;
    }
    return count == 0 ? 0 : -errno;
}

short wait_for(int descriptor, short events, int timeoutMilliseconds) {
    pollfd entry{descriptor, events, 0};
    int ready = ::poll(&entry, 1, timeoutMilliseconds);
    // revents may hold POLLERR or POLLHUP although they were not asked for; poll reports them
    // regardless.
    return ready > 0 ? entry.revents : 0;
}

int host_name(char* buffer, std::size_t size) {
    return ::gethostname(buffer, size) == 0 ? 0 : errno;
}

Lookup resolve_ipv4(const char* name, HostAddresses* result) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    int status = ::getaddrinfo(name, nullptr, &hints, &found);
    if (status != 0) {
        // On failure there is no list to free, and result is left as the caller passed it.
        switch (status) {
            case EAI_NONAME:
            case EAI_NODATA:
            case EAI_ADDRFAMILY:
                return Lookup::NotFound;
            case EAI_AGAIN:
                return Lookup::TryAgain;
            default:
                return Lookup::Failed;
        }
    }
    // Only the first entry carries the canonical name; without one the name asked for stands in.
    result->name = found->ai_canonname != nullptr ? found->ai_canonname : name;
    result->addresses.clear();
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) {
            continue;
        }
        sockaddr_in address{};
        // Copied rather than cast, after the length check above, so alignment does not matter.
        std::memcpy(&address, entry->ai_addr, sizeof address);
        result->addresses.push_back(address.sin_addr.s_addr);
    }
    ::freeaddrinfo(found);
    return result->addresses.empty() ? Lookup::NotFound : Lookup::Found;
}

}  // namespace zirt::platform::net
