// The TLS half of a socket record (tls_link.cpp, the only file of the layer that sees the TLS
// library). The library never touches the descriptor: it reads the host's bytes from a memory
// buffer that this half fills from the descriptor (through net.h, like every other read), and what
// it writes goes to the socket's OutputBuffer, so buffered output, lingering closes and the
// polling work on TLS records exactly as on plain bytes.
//
// Worked example of a connect: TCP connects -> tls_begin_handshake writes the ClientHello into
// the output buffer -> the descriptor becomes readable -> tls_advance_handshake feeds the host's
// flight to the library, writes the client's Finished, and, once the certificate is checked,
// answers Accepted (FD_CONNECT 0) or Failed (FD_CONNECT with the TLS_E error). A partial record
// answers Waiting and the loop goes on polling.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/winsock/winsock.h"

namespace zirt::platform::winsock {

struct Socket;
struct TlsLink;

struct TlsLinkDeleter {
    void operator()(TlsLink* link) const;
};
using TlsLinkPtr = std::unique_ptr<TlsLink, TlsLinkDeleter>;

// A client for `hostName` with the pin (a fingerprint, or empty); null when the library cannot be
// set up.
TlsLinkPtr new_tls_link(const char* hostName, const char* pin);

// The TCP connect has succeeded: the handshake starts. Between this and the outcome of
// tls_advance_handshake the socket is handshaking.
void tls_begin_handshake(Socket& socket);
bool tls_handshaking(const Socket& socket);
// A handshake has been started on the link: a TLS socket connects once.
bool tls_spent(const Socket& socket);

enum class Handshake { Waiting, Accepted, Failed };
// Drives the handshake as far as the bytes that have arrived take it. On Failed, `error` is the
// TLS_E value and the socket's failure (tls_failure_of) says why.
Handshake tls_advance_handshake(Socket& socket, int& error);
const TlsFailure* tls_failure_of(const Socket& socket);

// Application bytes, as net::receive counts them: the count, 0 at the end of the stream (the
// host's close_notify, or the connection's end), -EAGAIN while no whole record waits, or a negated
// errno (ECONNABORTED for a stream the library refuses). Reads the descriptor only as far as it
// must.
long tls_receive(Socket& socket, char* buffer, std::size_t length, bool peek);
// As net::probe_input, for application bytes: 1 some wait, 0 the end, -EAGAIN none yet.
int tls_probe(Socket& socket);
// The library holds bytes read from the descriptor that no one has taken yet (a whole record or
// part of one): polling the descriptor would not tell of them.
bool tls_holds_input(const Socket& socket);

// Encrypts application bytes into the socket's output buffer; while handshaking they are held
// and encrypted once the handshake has ended. Plain bytes held count here.
void tls_send(Socket& socket, const char* data, std::size_t length);
std::size_t tls_held_output(const Socket& socket);
// Appends the close_notify alert to the output buffer, once, if the handshake has ended.
void tls_close_notify(Socket& socket);

}  // namespace zirt::platform::winsock
