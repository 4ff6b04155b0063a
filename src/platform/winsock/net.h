// The operating system's sockets under neutral names, for the socket layer. This header and the
// file that implements it are the only places that see the POSIX socket headers; the layer's own
// files see only winsock.h, whose names are the same with other meanings. Nothing of either side's
// socket types may cross this boundary, not even inside a template argument.
//
// Descriptors are always non-blocking. Results are errno values (0 for success) or, for transfers,
// a byte count or a negated errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zirt::platform::net {

// An IPv4 endpoint with both fields in network byte order, as they lie in memory.
struct Endpoint {
    std::uint32_t host;
    std::uint16_t port;
};

// A new TCP descriptor, or a negated errno.
int open_stream();
void close_descriptor(int descriptor);
// An orderly close: the send side is shut down, input already arrived is read and dropped (a
// close with unread input would reset the connection and drop what is still unsent), then closed.
void close_gracefully(int descriptor);
// The send side is shut down: the peer reads the end of the stream after what was sent.
void shut_down_output(int descriptor);
// Reads and drops what has arrived, at most about `limit` bytes: 1 while the stream goes on, 0 at
// its end, or a negated errno.
int drop_input(int descriptor, std::size_t limit);
// The bytes the system still holds to send or has sent without the peer's acknowledgement (a shut
// down send side counts one until it is acknowledged); 0 when the system cannot tell.
long unacknowledged_output(int descriptor);

// 0 when connected at once, EINPROGRESS when under way, else the errno.
int start_connect(int descriptor, Endpoint to);
// The outcome of a connect that became writable: 0 or the pending errno.
int connect_outcome(int descriptor);
// Gives up a connect under way; the descriptor may connect again.
void abort_connect(int descriptor);

long receive(int descriptor, void* buffer, std::size_t length, bool peek);
// Never raises SIGPIPE.
long transmit(int descriptor, const void* buffer, std::size_t length);

// What a read would find now: 1 data, 0 the end of the stream, or a negated errno (-EAGAIN when
// nothing has arrived).
int probe_input(int descriptor);

// Waits in poll() for events on one descriptor; the returned events, 0 on time-out.
short wait_for(int descriptor, short events, int timeoutMilliseconds);

int host_name(char* buffer, std::size_t size);

enum class Lookup { Found, NotFound, TryAgain, Failed };
struct HostAddresses {
    std::string name;
    std::vector<std::uint32_t> addresses;  // network order
};
Lookup resolve_ipv4(const char* name, HostAddresses* result);

}  // namespace zirt::platform::net
