// The host's descriptors: its loopback listener and its stop signals.
#pragma once

#include <netinet/in.h>

#include <string>

namespace demo_host {

// A non-blocking listener on 127.0.0.1 (port 0: any free one); `bound` is the port it got. The
// descriptor, or minus the error number.
int open_listener(unsigned short port, unsigned short& bound);
// A descriptor that becomes readable on SIGINT or SIGTERM, which it takes over; -1 on failure.
// SIGPIPE is ignored: a peer gone shows as an error of the send.
int open_signals();
// "address:port"
std::string peer_text(const sockaddr_in& from);

}  // namespace demo_host
