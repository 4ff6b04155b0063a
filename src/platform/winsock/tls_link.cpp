// TLS over the socket layer with OpenSSL's libssl, through a pair of memory BIOs (see tls_link.h).
// The library's verification runs with SSL_VERIFY_NONE so that the handshake always completes and
// its verdict (chain and host name) is decided here afterwards, with the pin: the library then
// never ends a connect with an alert of its own, and a refused certificate is reported with its
// reason.
#include "platform/winsock/tls_link.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kernel/strings.h"
#include "platform/winsock/net.h"
#include "platform/winsock/socket_internal.h"

namespace zirt::platform::winsock {

struct TlsLink {
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    BIO* fromHost = nullptr;  // owned by ssl; what the host sent, for the library to read
    BIO* toHost = nullptr;    // owned by ssl; what the library wrote, for the descriptor
    std::string pin;
    bool handshaking = false;
    bool begun = false;  // a handshake was started: the link cannot serve another connect
    bool established = false;
    bool closeNotified = false;
    bool transportEnded = false;  // the descriptor's stream has ended
    int transportError = 0;       // and the errno it ended with, 0 for an orderly end
    std::vector<char> held;       // application bytes sent while handshaking
    bool failed = false;
    TlsFailure failure{};
};

void TlsLinkDeleter::operator()(TlsLink* link) const {
    SSL_free(link->ssl);
    SSL_CTX_free(link->context);
    delete link;
}

namespace {

// What one read of the descriptor takes at most: a whole record and its header.
constexpr std::size_t READ_CHUNK = 16 * 1024 + 512;
// Reads of the descriptor in one call at most: a host that sends only records without
// application bytes must not hold the loop (the descriptor stays readable, so the next turn goes
// on where this one stopped).
constexpr int PULLS_PER_CALL = 8;

bool is_dotted_address(const char* host) {
    return inet_addr(host) != INADDR_NONE;
}

// The roots are loaded per connection, so that a change of the system's store (or of
// SSL_CERT_FILE) counts from the next connect on.
SSL_CTX* new_context() {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) {
        return nullptr;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    if (SSL_CTX_set_default_verify_paths(context) != 1) {
        ERR_clear_error();  // no store: nothing verifies, and every certificate needs the person
    }
    return context;
}

bool name_host(SSL* ssl, const char* host) {
    if (is_dotted_address(host)) {
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) == 1;
    }
    return SSL_set_tlsext_host_name(ssl, host) == 1 && SSL_set1_host(ssl, host) == 1;
}

// What the library wrote goes to the output buffer and out as far as the connection takes it.
void push(Socket& socket) {
    char chunk[4096];
    for (;;) {
        int count = BIO_read(socket.tls->toHost, chunk, sizeof chunk);
        if (count <= 0) {
            break;
        }
        socket.output.append(chunk, static_cast<std::size_t>(count));
    }
    if (socket.phase != Phase::Idle && !socket.output.empty()) {
        flush_output(socket);
    }
}

// One read of the descriptor into the library: the bytes read, 0 at the end, -EAGAIN or -errno.
long pull(Socket& socket) {
    TlsLink& link = *socket.tls;
    if (link.transportEnded) {
        return link.transportError == 0 ? 0 : -link.transportError;
    }
    char chunk[READ_CHUNK];
    for (;;) {
        long count = net::receive(socket.descriptor, chunk, sizeof chunk, false);
        if (count > 0) {
            BIO_write(link.fromHost, chunk, static_cast<int>(count));
            return count;
        }
        if (count == -EINTR) {
            continue;
        }
        if (count != -EAGAIN) {
            link.transportEnded = true;
            link.transportError = static_cast<int>(-count);
        }
        return count;
    }
}

void hex_fingerprint(X509* certificate, char* text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    text[0] = '\0';
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1 || length != 32) {
        return;
    }
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    }
}

Handshake fail(TlsLink& link, int error, const char* detail, int& reported) {
    link.handshaking = false;
    link.failed = true;
    link.failure.error = error;
    lstrcpyn(link.failure.detail, detail, TLS_DETAIL_SIZE);
    link.held.clear();
    reported = error;
    return Handshake::Failed;
}

bool same_fingerprint(const std::string& pin, const char* fingerprint) {
    return !pin.empty() && lstrcmpi(pin.c_str(), fingerprint) == 0;
}

// The certificate against the roots and the host's name, then against the pin.
Handshake judge_certificate(Socket& socket, int& error) {
    TlsLink& link = *socket.tls;
    X509* certificate = SSL_get0_peer_certificate(link.ssl);
    if (certificate == nullptr) {
        return fail(link, TLS_EFAILED, "the host sent no certificate", error);
    }
    hex_fingerprint(certificate, link.failure.fingerprint);
    long verdict = SSL_get_verify_result(link.ssl);
    const char* reason = X509_verify_cert_error_string(verdict);
    if (!link.pin.empty() && !same_fingerprint(link.pin, link.failure.fingerprint)) {
        std::string detail = verdict == X509_V_OK
                                 ? std::string("it is not the one trusted before")
                                 : std::string("it is not the one trusted before (") + reason + ")";
        return fail(link, TLS_ECERTCHANGED, detail.c_str(), error);
    }
    if (verdict != X509_V_OK && link.pin.empty()) {
        return fail(link, TLS_ECERTUNKNOWN, reason, error);
    }
    link.handshaking = false;
    link.established = true;
    return Handshake::Accepted;
}

bool is_protocol_mismatch(int reason) {
    switch (reason) {
        case SSL_R_WRONG_VERSION_NUMBER:
        case SSL_R_PACKET_LENGTH_TOO_LONG:
        case SSL_R_UNKNOWN_PROTOCOL:
        case SSL_R_UNSUPPORTED_PROTOCOL:
        case SSL_R_UNSUPPORTED_SSL_VERSION:
        case SSL_R_NO_PROTOCOLS_AVAILABLE:
        case SSL_R_VERSION_TOO_LOW:
        case SSL_R_WRONG_SSL_VERSION:
        case SSL_R_HTTP_REQUEST:
        case SSL_R_RECORD_LENGTH_MISMATCH:
        case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
            return true;
        default:
            return false;
    }
}

// The library's own reason for a handshake it gave up.
Handshake handshake_refused(TlsLink& link, int& error) {
    unsigned long code = ERR_peek_last_error();
    const char* words = ERR_reason_error_string(code);
    std::string detail = words != nullptr ? words : "the handshake failed";
    ERR_clear_error();
    int reason = ERR_GET_REASON(code);
    if (ERR_GET_LIB(code) == ERR_LIB_SSL && is_protocol_mismatch(reason)) {
        return fail(link, TLS_EPROTOCOL, detail.c_str(), error);
    }
    bool alert = ERR_GET_LIB(code) == ERR_LIB_SSL && reason >= SSL_AD_REASON_OFFSET &&
                 reason < SSL_AD_REASON_OFFSET + 256;
    return fail(link, alert ? TLS_EREFUSED : TLS_EFAILED, detail.c_str(), error);
}

Handshake transport_lost(TlsLink& link, long ended, int& error) {
    const char* detail = ended == -ECONNRESET
                             ? "the host reset the connection during the handshake"
                             : "the host closed the connection during the handshake";
    return fail(link, TLS_ERESET, detail, error);
}

// The application bytes held during the handshake go out first.
void release_held(Socket& socket) {
    TlsLink& link = *socket.tls;
    std::vector<char> held;
    held.swap(link.held);
    if (!held.empty()) {
        tls_send(socket, held.data(), held.size());
    }
}

}  // namespace

TlsLinkPtr new_tls_link(const char* hostName, const char* pin) {
    TlsLinkPtr link(new TlsLink);
    link->context = new_context();
    link->ssl = link->context == nullptr ? nullptr : SSL_new(link->context);
    if (link->ssl == nullptr) {
        ERR_clear_error();
        return nullptr;
    }
    link->fromHost = BIO_new(BIO_s_mem());
    link->toHost = BIO_new(BIO_s_mem());
    if (link->fromHost == nullptr || link->toHost == nullptr || !name_host(link->ssl, hostName)) {
        BIO_free(link->fromHost);
        BIO_free(link->toHost);
        ERR_clear_error();
        return nullptr;
    }
    // A host's stream that ends without close_notify ends as a plain one does: game hosts close so.
    SSL_set_options(link->ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
    BIO_set_mem_eof_return(link->fromHost, -1);  // empty means "more to come", not the end
    SSL_set_bio(link->ssl, link->fromHost, link->toHost);
    SSL_set_connect_state(link->ssl);
    link->pin = pin != nullptr ? pin : "";
    return link;
}

void tls_begin_handshake(Socket& socket) {
    TlsLink& link = *socket.tls;
    link.handshaking = true;
    link.begun = true;
    link.failed = false;
    link.failure = TlsFailure{};
}

bool tls_handshaking(const Socket& socket) {
    return socket.tls != nullptr && socket.tls->handshaking;
}

bool tls_spent(const Socket& socket) {
    return socket.tls != nullptr && socket.tls->begun;
}

const TlsFailure* tls_failure_of(const Socket& socket) {
    return socket.tls != nullptr && socket.tls->failed ? &socket.tls->failure : nullptr;
}

Handshake tls_advance_handshake(Socket& socket, int& error) {
    TlsLink& link = *socket.tls;
    for (int pulls = 0;; ++pulls) {
        ERR_clear_error();
        int done = SSL_do_handshake(link.ssl);
        push(socket);
        if (socket.sendError != 0) {
            return transport_lost(link, -ECONNRESET, error);
        }
        if (done == 1) {
            Handshake outcome = judge_certificate(socket, error);
            if (outcome == Handshake::Accepted) {
                release_held(socket);
            }
            return outcome;
        }
        if (SSL_get_error(link.ssl, done) != SSL_ERROR_WANT_READ) {
            return handshake_refused(link, error);
        }
        if (pulls == PULLS_PER_CALL) {
            return Handshake::Waiting;
        }
        long got = pull(socket);
        if (got == -EAGAIN) {
            return Handshake::Waiting;
        }
        if (got <= 0) {
            return transport_lost(link, got, error);
        }
    }
}

long tls_receive(Socket& socket, char* buffer, std::size_t length, bool peek) {
    TlsLink& link = *socket.tls;
    int wanted = static_cast<int>(std::min<std::size_t>(length, 1 << 30));
    for (int pulls = 0;; ++pulls) {
        ERR_clear_error();
        int count = peek ? SSL_peek(link.ssl, buffer, wanted) : SSL_read(link.ssl, buffer, wanted);
        int outcome = count > 0 ? SSL_ERROR_NONE : SSL_get_error(link.ssl, count);
        push(socket);  // a key update or an alert the library answers
        if (count > 0) {
            return count;
        }
        if (outcome == SSL_ERROR_ZERO_RETURN) {
            return 0;
        }
        if (outcome != SSL_ERROR_WANT_READ) {
            ERR_clear_error();
            return -ECONNABORTED;
        }
        if (pulls == PULLS_PER_CALL) {
            return -EAGAIN;
        }
        long got = pull(socket);
        if (got <= 0) {
            return got;
        }
    }
}

int tls_probe(Socket& socket) {
    char byte = 0;
    long found = tls_receive(socket, &byte, 1, true);
    return found > 0 ? 1 : static_cast<int>(found);
}

// The library's own buffers, and records read from the descriptor that it has not looked at yet.
bool tls_holds_input(const Socket& socket) {
    return socket.tls != nullptr &&
           (SSL_has_pending(socket.tls->ssl) == 1 || BIO_ctrl_pending(socket.tls->fromHost) > 0);
}

void tls_send(Socket& socket, const char* data, std::size_t length) {
    TlsLink& link = *socket.tls;
    if (!link.established) {
        link.held.insert(link.held.end(), data, data + length);
        return;
    }
    // Memory BIOs take every record: SSL_write fails only on a broken link.
    std::size_t written = 0;
    while (written < length) {
        std::size_t part = std::min<std::size_t>(length - written, 1 << 20);
        ERR_clear_error();
        int count = SSL_write(link.ssl, data + written, static_cast<int>(part));
        if (count <= 0) {
            ERR_clear_error();
            socket.sendError = WSAECONNABORTED;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    push(socket);
}

std::size_t tls_held_output(const Socket& socket) {
    return socket.tls != nullptr ? socket.tls->held.size() : 0;
}

void tls_close_notify(Socket& socket) {
    TlsLink& link = *socket.tls;
    if (!link.established || link.closeNotified) {
        return;
    }
    link.closeNotified = true;
    ERR_clear_error();
    SSL_shutdown(link.ssl);
    ERR_clear_error();
    push(socket);
}

}  // namespace zirt::platform::winsock
