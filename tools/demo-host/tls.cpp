/*
 * Runs the server side of TLS through OpenSSL on non-blocking sockets. One context, made from the
 * certificate and key, serves to start each TlsConnection. After start, read and write also carry
 * the handshake forward; when either makes no progress, outcome turns the library's answer into an
 * Io value and records which readiness to wait for.
 */
#include "tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace demo_host {
namespace {

constexpr unsigned char HANDSHAKE_RECORD = 0x16;

// Takes the oldest queued error, then empties the queue so that the rest is not blamed on a later
// call.
std::string library_error(const char* what) {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
    return std::string(what) + ": " + (reason != nullptr ? reason : "unknown reason");
}

}  // namespace

ssl_ctx_st* make_tls_context(const std::string& certificateFile, const std::string& keyFile,
                             std::string& error) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        error = library_error("cannot set up TLS");
        return nullptr;
    }
    // The first step that fails sets the error and skips the others, and the context is freed
    // below. On success the caller owns it.
    if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1) {
        error = library_error(("cannot load the certificate " + certificateFile).c_str());
    } else if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        error = library_error(("cannot load the key " + keyFile).c_str());
    } else if (SSL_CTX_check_private_key(context) != 1) {
        error = library_error("the key does not belong to the certificate");
    } else {
        SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);  // clients close so
        // A write may report fewer bytes than given, so the caller must go on from count. A retry
        // after Wait may come from a moved buffer, but must hold the same bytes.
        SSL_CTX_set_mode(context,
                         SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        return context;
    }
    SSL_CTX_free(context);
    return nullptr;
}

void free_tls_context(ssl_ctx_st* context) {
    SSL_CTX_free(context);
}

TlsConnection::~TlsConnection() {
    SSL_free(ssl_);
}

// If SSL_new fails, active() stays false. The accept state lets the first read or write begin the
// handshake.
void TlsConnection::start(ssl_ctx_st* context, int fd) {
    ssl_ = SSL_new(context);
    if (ssl_ != nullptr) {
        SSL_set_fd(ssl_, fd);
        SSL_set_accept_state(ssl_);
    }
}

void TlsConnection::drop() {
    SSL_free(ssl_);
    ssl_ = nullptr;
    checked = wantRead_ = wantWrite_ = false;
}

// Peeking leaves the byte in the socket for whoever reads the stream next. No data yet, a closed
// peer and an error all give Unknown.
TlsConnection::Start TlsConnection::first_byte(int fd) const {
    unsigned char byte = 0;
    ssize_t got = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got <= 0) {
        return Start::Unknown;
    }
    return byte == HANDSHAKE_RECORD ? Start::Tls : Start::Plain;
}

// Must directly follow the failed call, as it relies on the error queue and errno that call left.
// A read can want writability, and a write readability, during a handshake.
TlsConnection::Io TlsConnection::outcome(int result, std::string& error) {
    int kind = SSL_get_error(ssl_, result);
    wantRead_ = kind == SSL_ERROR_WANT_READ;
    wantWrite_ = kind == SSL_ERROR_WANT_WRITE;
    if (wantRead_ || wantWrite_) {
        return Io::Wait;
    }
    if (kind == SSL_ERROR_ZERO_RETURN) {
        return Io::Ended;
    }
    if (kind == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
        if (errno == 0) {
            return Io::Ended;  // the client closed without close_notify
        }
        error = std::strerror(errno);
        return Io::Failed;
    }
    error = library_error("TLS");
    return Io::Failed;
}

TlsConnection::Io TlsConnection::read(char* buffer, std::size_t size, std::size_t& count,
                                      std::string& error) {
    // The queue belongs to the thread, not the connection: a leftover error from another client
    // would make SSL_get_error misjudge this result.
    ERR_clear_error();
    errno = 0;
    int got = SSL_read(ssl_, buffer, static_cast<int>(size < INT_MAX ? size : INT_MAX));
    if (got > 0) {
        wantRead_ = wantWrite_ = false;
        count = static_cast<std::size_t>(got);
        return Io::Done;
    }
    return outcome(got, error);
}

TlsConnection::Io TlsConnection::write(const char* data, std::size_t size, std::size_t& count,
                                       std::string& error) {
    ERR_clear_error();
    errno = 0;
    int sent = SSL_write(ssl_, data, static_cast<int>(size < INT_MAX ? size : INT_MAX));
    if (sent > 0) {
        wantRead_ = wantWrite_ = false;
        count = static_cast<std::size_t>(sent);
        return Io::Done;
    }
    return outcome(sent, error);
}

// Polling alone would miss these bytes: reading a 16384-byte record into a 4096-byte buffer leaves
// 12288 here while the descriptor may stay quiet.
bool TlsConnection::buffered() const {
    return ssl_ != nullptr && SSL_pending(ssl_) > 0;
}

void TlsConnection::close() {
    // SSL_shutdown is an error before the handshake is done. It is called once, without waiting
    // for the client's own close_notify.
    if (ssl_ != nullptr && SSL_is_init_finished(ssl_)) {
        ERR_clear_error();
        SSL_shutdown(ssl_);
        ERR_clear_error();
    }
}

}  // namespace demo_host
