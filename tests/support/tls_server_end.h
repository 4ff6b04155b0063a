// The far end of a TLS socket test: a TLS server over a LoopbackPeer, driven from the test's own
// loop like the peer itself (OpenSSL through memory buffers, so the test decides which bytes go
// out when: a record can be cut anywhere).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/loopback_peer.h"
#include "support/test_certificates.h"

namespace zirt::testing {

class TlsServerEnd {
  public:
    TlsServerEnd(LoopbackPeer peer, const TestCertificate& certificate);
    ~TlsServerEnd();
    TlsServerEnd(const TlsServerEnd&) = delete;
    TlsServerEnd& operator=(const TlsServerEnd&) = delete;

    // Takes what has arrived, advances the handshake or reads application bytes, and writes what
    // the library produced. True when anything moved.
    bool step();
    bool established() const { return established_; }
    bool failed() const { return failed_; }
    const std::string& received() const { return received_; }

    // The records that carry `text`, not sent.
    std::string seal(std::string_view text);
    // Records without application bytes (new session tickets), not sent.
    std::string seal_tickets(int count);
    // Bytes as they are, every one of them.
    void send_raw(std::string_view bytes);
    void send(std::string_view text) { send_raw(seal(text)); }
    LoopbackPeer& peer() { return peer_; }

  private:
    struct Library;
    std::string drain_output();

    LoopbackPeer peer_;
    std::unique_ptr<Library> library_;
    std::string received_;
    bool established_ = false;
    bool failed_ = false;
};

}  // namespace zirt::testing
