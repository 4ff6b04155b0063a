/*
 * Runs an OpenSSL server through two memory buffers, so that the TLS code never touches the socket
 * itself. Each step() moves the peer's bytes into the input buffer, carries on the handshake until
 * it is done, decrypts what it can and sends whatever OpenSSL left in the output buffer. The seal
 * functions use the same output buffer but return its bytes, and the test must send these in the
 * order they were made, since TLS numbers its records.
 */
#include "support/tls_server_end.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace zirt::testing {

struct TlsServerEnd::Library {
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    BIO* in = nullptr;
    BIO* out = nullptr;
};

namespace {

bool use_certificate(SSL_CTX* context, const TestCertificate& certificate) {
    BIO* bio = BIO_new_mem_buf(certificate.certificatePem.data(),
                               static_cast<int>(certificate.certificatePem.size()));
    X509* x509 = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    bio = BIO_new_mem_buf(certificate.keyPem.data(), static_cast<int>(certificate.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // The context takes its own references to the certificate and key, so both are freed below
    // whether or not this worked; freeing null does nothing.
    bool used = x509 != nullptr && key != nullptr && SSL_CTX_use_certificate(context, x509) == 1 &&
                SSL_CTX_use_PrivateKey(context, key) == 1;
    X509_free(x509);
    EVP_PKEY_free(key);
    return used;
}

}  // namespace

TlsServerEnd::TlsServerEnd(LoopbackPeer peer, const TestCertificate& certificate)
    : peer_(std::move(peer)), library_(std::make_unique<Library>()) {
    library_->context = SSL_CTX_new(TLS_server_method());
    if (library_->context == nullptr || !use_certificate(library_->context, certificate)) {
        failed_ = true;
        return;
    }
    library_->ssl = SSL_new(library_->context);
    library_->in = BIO_new(BIO_s_mem());
    library_->out = BIO_new(BIO_s_mem());
    // An empty input buffer reads as "try again" and not as end of file, so an unfinished
    // handshake gives SSL_ERROR_WANT_READ in step().
    BIO_set_mem_eof_return(library_->in, -1);
    // The SSL object owns both buffers from here on, so the destructor frees only it and the
    // context.
    SSL_set_bio(library_->ssl, library_->in, library_->out);
    SSL_set_accept_state(library_->ssl);
}

TlsServerEnd::~TlsServerEnd() {
    SSL_free(library_->ssl);
    SSL_CTX_free(library_->context);
}

std::string TlsServerEnd::drain_output() {
    std::string bytes;
    char chunk[4096];
    for (int count = 0; (count = BIO_read(library_->out, chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    return bytes;
}

bool TlsServerEnd::step() {
    if (failed_) {
        return false;
    }
    bool moved = peer_.read_available() > 0;
    if (!peer_.received().empty()) {
        BIO_write(library_->in, peer_.received().data(), static_cast<int>(peer_.received().size()));
        peer_.clear_received();
    }
    // SSL_get_error also looks at the thread's error queue, where an old entry would make a
    // waiting handshake look failed.
    ERR_clear_error();
    if (!established_) {
        int done = SSL_do_handshake(library_->ssl);
        if (done == 1) {
            established_ = moved = true;
        } else if (SSL_get_error(library_->ssl, done) != SSL_ERROR_WANT_READ) {
            failed_ = true;
        }
    }
    char text[4096];
    for (int count = 0; established_ && (count = SSL_read(library_->ssl, text, sizeof text)) > 0;) {
        received_.append(text, static_cast<std::size_t>(count));
        moved = true;
    }
    // Also reached when the handshake has just failed, so that an alert OpenSSL wrote still goes
    // out.
    std::string out = drain_output();
    if (!out.empty()) {
        send_raw(out);
        moved = true;
    }
    return moved;
}

std::string TlsServerEnd::seal(std::string_view text) {
    SSL_write(library_->ssl, text.data(), static_cast<int>(text.size()));
    return drain_output();
}

std::string TlsServerEnd::seal_tickets(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        SSL_new_session_ticket(library_->ssl);
        // The line before only asks for a ticket; this call writes it out.
        SSL_do_handshake(library_->ssl);
        bytes += drain_output();
    }
    return bytes;
}

void TlsServerEnd::send_raw(std::string_view bytes) {
    peer_.write_all(bytes.data(), bytes.size());
}

}  // namespace zirt::testing
