// TLS for the host's clients (--tls CERT KEY), with OpenSSL over each client's non-blocking
// descriptor. Nothing here waits: a handshake or a record that needs more bytes answers Wait, and
// says which readiness of the descriptor it waits for, so the poll loop goes on serving everyone.
// A client is checked before the library sees its bytes: one whose first byte is not the start
// of a TLS handshake is a plain client on the TLS port, and is told so in plain text.
#pragma once

#include <cstddef>
#include <string>

struct ssl_st;
struct ssl_ctx_st;

namespace demo_host {

// The certificate chain and its key from PEM files; null, with `error` saying why, when they do
// not load or do not match.
ssl_ctx_st* make_tls_context(const std::string& certificateFile, const std::string& keyFile,
                             std::string& error);
void free_tls_context(ssl_ctx_st* context);

class TlsConnection {
  public:
    TlsConnection() = default;
    ~TlsConnection();
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    bool active() const { return ssl_ != nullptr; }
    void start(ssl_ctx_st* context, int fd);
    // Forgets the library's state: the connection is plain from here on.
    void drop();

    enum class Start { Tls, Plain, Unknown };
    // Looks at the first byte that has arrived without taking it.
    Start first_byte(int fd) const;
    bool checked = false;  // the first byte was a handshake's: the library has the stream

    enum class Io { Done, Wait, Ended, Failed };
    // `count` is set for Done. Failed leaves the reason in `error`.
    Io read(char* buffer, std::size_t size, std::size_t& count, std::string& error);
    Io write(const char* data, std::size_t size, std::size_t& count, std::string& error);
    // Application bytes the library holds that the descriptor no longer shows.
    bool buffered() const;
    // close_notify, as far as the connection takes it now.
    void close();

    bool wantsRead() const { return wantRead_; }
    bool wantsWrite() const { return wantWrite_; }

  private:
    Io outcome(int result, std::string& error);

    ssl_st* ssl_ = nullptr;
    bool wantRead_ = false;
    bool wantWrite_ = false;
};

}  // namespace demo_host
