// TLS sockets against a real loopback TLS server: the handshake inside the connect, FD_READ only
// for whole records and for bytes the library holds, the certificate's verdicts, and the
// handshake's failures.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/user/message_queue.h"
#include "platform/winsock/winsock.h"
#include "support/fresh_state.h"
#include "support/loopback_peer.h"
#include "support/test_certificates.h"
#include "support/test_clock.h"
#include "support/test_user.h"
#include "support/tls_server_end.h"

namespace zirt::testing {
namespace {

using zirt::platform::make_tls_socket;
using zirt::platform::TlsFailure;

constexpr long PROGRAM_EVENTS = FD_READ | FD_CONNECT | FD_CLOSE;

void settle() {
    MSG msg{};
    for (int i = 0; i < 1024; ++i) {
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
        }
    }
}

std::string recv_text(SOCKET s, int length) {
    std::string text(static_cast<size_t>(length), '\0');
    int got = recv(s, text.data(), length, 0);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

class TlsSocket : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data{};
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
        // The test authority is the only root: the system's own trust nothing made here.
        ASSERT_TRUE(write_text_file("roots.pem", made.authority.certificatePem));
        setenv("SSL_CERT_FILE", "roots.pem", 1);
        setenv("SSL_CERT_DIR", "no-such-directory", 1);
    }
    void TearDown() override {
        server.reset();
        while (WSACleanup() == 0) {
        }
        zirt::platform::set_connect_timeout(0);
        unsetenv("SSL_CERT_FILE");
        unsetenv("SSL_CERT_DIR");
    }

    SOCKET start_tls(const char* host = "127.0.0.1", const char* pin = nullptr) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(WSAAsyncSelect(s, sink.hwnd(), NotificationSink::MESSAGE, PROGRAM_EVENTS), 0);
        EXPECT_EQ(make_tls_socket(s, host, pin), 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(listener.port());
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        return s;
    }

    // The server takes the connection and both ends run until the socket has its FD_CONNECT.
    unsigned handshake(const TestCertificate& certificate) {
        EXPECT_TRUE(pump_until([&] {
            LoopbackPeer accepted = listener.accept();
            if (accepted.valid()) {
                server = std::make_unique<TlsServerEnd>(std::move(accepted), certificate);
            }
            return server != nullptr;
        }));
        EXPECT_TRUE(pump_until([&] { return sink.count(FD_CONNECT) == 1; },
                               [&] { return server->step(); }));
        settle();
        return sink.received().empty() ? 0xFFFF : sink.received()[0].error;
    }

    SOCKET connected(const char* host = "127.0.0.1") {
        SOCKET s = start_tls(host);
        EXPECT_EQ(handshake(made.host), 0u);
        EXPECT_TRUE(
            pump_until([&] { return server->established(); }, [&] { return server->step(); }));
        sink.clear();
        return s;
    }

    TestAuthority made = make_authority_and_host();
    TestUser user;
    NotificationSink sink;
    LoopbackListener listener;
    std::unique_ptr<TlsServerEnd> server;
};

// Both ways, and text sent while the handshake was still under way arrives after it, in order.
TEST_F(TlsSocket, AVerifiedHostCarriesTextBothWays) {
    SOCKET s = start_tls();
    ASSERT_EQ(send(s, "early\r\n", 7, 0), 7);
    ASSERT_EQ(handshake(made.host), 0u);
    EXPECT_TRUE(zirt::platform::is_tls_socket(s));
    ASSERT_EQ(send(s, "later\r\n", 7, 0), 7);
    ASSERT_TRUE(pump_until([&] { return server->received() == "early\r\nlater\r\n"; },
                           [&] { return server->step(); }));
    server->send("Welcome\r\n");
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) == 1; }));
    EXPECT_EQ(recv_text(s, 100), "Welcome\r\n");
    closesocket(s);
    // The server reads close_notify and then the end of the stream.
    ASSERT_TRUE(pump_until([&] { return server->peer().ended(); }, [&] { return server->step(); }));
}

// A record that has only partly arrived is no data yet: FD_READ comes with its last byte.
TEST_F(TlsSocket, NoFdReadForAPartialRecord) {
    SOCKET s = connected();
    std::string record = server->seal("You are hungry.\r\n");
    for (size_t cut : {size_t{1}, size_t{5}, record.size() - 1}) {
        SCOPED_TRACE(cut);
        std::string first = record.substr(0, cut);
        server->send_raw(first);
        settle();
        EXPECT_EQ(sink.count(FD_READ), 0u);
        char byte = 0;
        EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        server->send_raw(record.substr(cut));
        ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) == 1; }));
        EXPECT_EQ(recv_text(s, 100), "You are hungry.\r\n");
        settle();
        EXPECT_EQ(sink.count(FD_READ), 1u);
        sink.clear();
        record = server->seal("You are hungry.\r\n");
    }
}

// Bytes the library has decrypted or read ahead are news although the descriptor is empty: each
// recv that leaves some is followed by another FD_READ, and the last one by none.
TEST_F(TlsSocket, FdReadForBytesTheLibraryHolds) {
    SOCKET s = connected();
    std::string first = server->seal("first ");  // records go in their order
    server->send_raw(first + server->seal("second"));
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) == 1; }));
    std::string text = recv_text(s, 3);
    EXPECT_EQ(text, "fir");
    for (size_t reads = 1; reads < 10 && text.size() < 12; ++reads) {
        ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) == reads + 1; })) << text;
        text += recv_text(s, 100);
    }
    EXPECT_EQ(text, "first second");
    size_t offered = sink.count(FD_READ);
    settle();
    EXPECT_EQ(sink.count(FD_READ), offered);
}

// A flood of records without application bytes (session tickets) brings no FD_READ;
// the text behind it does.
TEST_F(TlsSocket, RecordsWithoutApplicationBytesBringNoFdRead) {
    SOCKET s = connected();
    std::string tickets = server->seal_tickets(2000);
    ASSERT_GT(tickets.size(), 200'000u);
    server->send_raw(tickets);
    settle();
    EXPECT_EQ(sink.count(FD_READ), 0u);
    server->send("after the tickets");
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) == 1; }));
    EXPECT_EQ(recv_text(s, 100), "after the tickets");
}

// Held bytes are also told of to a new selection, as plain data that waits is.
TEST_F(TlsSocket, ANewSelectionIsToldOfHeldBytes) {
    SOCKET s = connected();
    std::string one = server->seal("one");
    server->send_raw(one + server->seal("two"));
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) == 1; }));
    EXPECT_EQ(recv_text(s, 100), "one");
    ASSERT_EQ(WSAAsyncSelect(s, sink.hwnd(), NotificationSink::MESSAGE, PROGRAM_EVENTS), 0);
    sink.clear();
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) >= 1; }));
    EXPECT_EQ(recv_text(s, 100), "two");
}

TEST_F(TlsSocket, TheHostsCloseAfterItsTextIsFdClose) {
    SOCKET s = connected();
    server->send("Goodbye.\r\n");
    server->peer().close();
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) == 1; }));
    EXPECT_EQ(recv_text(s, 100), "Goodbye.\r\n");
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_CLOSE) == 1; }));
    EXPECT_EQ(sink.received().back().error, 0u);
}

// What decides a certificate: the roots and the name, or the pin. Each refusal says why and names
// the certificate's fingerprint.
TEST_F(TlsSocket, ACertificateIsAcceptedOnlyWhenItVerifiesOrMatchesThePin) {
    auto signed_for = [&](std::vector<std::string> dns, std::vector<std::string> ips, long days) {
        CertificateRequest request;
        request.commonName = "host";
        request.dnsNames = std::move(dns);
        request.ipAddresses = std::move(ips);
        request.issuer = &made.authority;
        request.validDays = days;
        return make_certificate(request);
    };
    TestCertificate byName = signed_for({"localhost"}, {}, 30);
    TestCertificate otherAddress = signed_for({"other.example"}, {"127.0.0.2"}, 30);
    TestCertificate expired = signed_for({}, {"127.0.0.1"}, 0);
    TestCertificate selfSigned = make_certificate({});
    std::string upperPin = selfSigned.fingerprint;
    for (char& c : upperPin) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    struct Case {
        const char* what;
        const TestCertificate* certificate;
        const char* host;
        std::string pin;
        int error;
        const char* detail;
    } cases[] = {
        {"verified by address", &made.host, "127.0.0.1", "", 0, ""},
        {"verified by name", &byName, "localhost", "", 0, ""},
        {"self-signed", &selfSigned, "127.0.0.1", "", zirt::platform::TLS_ECERTUNKNOWN, "self"},
        {"self-signed, pinned", &selfSigned, "127.0.0.1", selfSigned.fingerprint, 0, ""},
        {"pin in capitals", &selfSigned, "127.0.0.1", upperPin, 0, ""},
        {"self-signed, other pin", &selfSigned, "127.0.0.1", made.host.fingerprint,
         zirt::platform::TLS_ECERTCHANGED, "not the one trusted before (self"},
        {"verified, other pin", &made.host, "127.0.0.1", selfSigned.fingerprint,
         zirt::platform::TLS_ECERTCHANGED, "not the one trusted before"},
        {"another address", &otherAddress, "127.0.0.1", "", zirt::platform::TLS_ECERTUNKNOWN,
         "IP address mismatch"},
        {"another name", &byName, "mud.example", "", zirt::platform::TLS_ECERTUNKNOWN,
         "hostname mismatch"},
        {"expired", &expired, "127.0.0.1", "", zirt::platform::TLS_ECERTUNKNOWN, "expired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.clear();
        server.reset();
        SOCKET s = start_tls(c.host, c.pin.c_str());
        unsigned error = handshake(*c.certificate);
        EXPECT_EQ(error, static_cast<unsigned>(c.error));
        TlsFailure failure{};
        EXPECT_EQ(zirt::platform::tls_failure(s, &failure), c.error != 0);
        if (c.error != 0) {
            EXPECT_EQ(failure.error, c.error);
            EXPECT_NE(std::string(failure.detail).find(c.detail), std::string::npos)
                << failure.detail;
            EXPECT_EQ(failure.fingerprint, c.certificate->fingerprint);
            char byte = 0;
            EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
            EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
        }
        closesocket(s);
    }
}

// Failures of the handshake itself, each with its own error: a host that speaks plain text, one
// that closes or resets, one that refuses with an alert.
TEST_F(TlsSocket, AHandshakeThatFailsEndsTheConnectWithItsCause) {
    enum class Host { Plain, Closes, Resets, Alert };
    struct Case {
        const char* what;
        Host host;
        int error;
        const char* detail;
    } cases[] = {
        {"plain text", Host::Plain, zirt::platform::TLS_EPROTOCOL, "wrong version number"},
        {"closes", Host::Closes, zirt::platform::TLS_ERESET, "closed the connection"},
        {"resets", Host::Resets, zirt::platform::TLS_ERESET, "reset the connection"},
        {"alert", Host::Alert, zirt::platform::TLS_EREFUSED, "handshake failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink.clear();
        SOCKET s = start_tls();
        LoopbackPeer host;
        ASSERT_TRUE(pump_until([&] { return (host = listener.accept()).valid(); }));
        // The ClientHello arrives first, as a host sees it.
        ASSERT_TRUE(pump_until([&] { return !host.received().empty(); },
                               [&] { return host.read_available() > 0; }));
        switch (c.host) {
            case Host::Plain:
                host.write_some("What is your name?\r\n");
                break;
            case Host::Closes:
                host.close();
                break;
            case Host::Resets:
                host.reset();
                break;
            case Host::Alert:
                host.write_some(std::string("\x15\x03\x03\x00\x02\x02\x28", 7));
                break;
        }
        ASSERT_TRUE(pump_until([&] { return sink.count(FD_CONNECT) == 1; }));
        EXPECT_EQ(sink.received()[0].error, static_cast<unsigned>(c.error));
        TlsFailure failure{};
        ASSERT_TRUE(zirt::platform::tls_failure(s, &failure));
        EXPECT_NE(std::string(failure.detail).find(c.detail), std::string::npos) << failure.detail;
        EXPECT_STREQ(failure.fingerprint, "");
        closesocket(s);
    }
}

// A host that accepts and never answers: the connect time-out, on the tick clock, ends the
// handshake as it ends a connect.
TEST_F(TlsSocket, AStalledHandshakeTimesOut) {
    zirt::platform::set_connect_timeout(500);
    set_clock(TEST_CLOCK_START);
    SOCKET s = start_tls();
    LoopbackPeer host;
    ASSERT_TRUE(pump_until([&] { return (host = listener.accept()).valid(); }));
    ASSERT_TRUE(pump_until([&] { return !host.received().empty(); },
                           [&] { return host.read_available() > 0; }));
    advance_clock(499);
    settle();
    EXPECT_EQ(sink.count(FD_CONNECT), 0u);
    advance_clock(1);
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_CONNECT) == 1; }));
    EXPECT_EQ(sink.received()[0].error, static_cast<unsigned>(WSAETIMEDOUT));
    closesocket(s);
}

// Output the host has not taken when the socket is closed lingers as records, and close_notify
// follows it: the host reads every byte, then the end.
TEST_F(TlsSocket, OutputLeftAtTheCloseReachesTheHostWhole) {
    SOCKET s = connected();
    constexpr size_t TOTAL = 4 * 1024 * 1024;
    std::string text = sequence_text(0, TOTAL);
    ASSERT_EQ(send(s, text.data(), static_cast<int>(text.size()), 0), static_cast<int>(TOTAL));
    EXPECT_GT(zirt::platform::queued_output_bytes(s), 0u);
    ASSERT_EQ(closesocket(s), 0);
    ASSERT_TRUE(pump_until([&] { return server->peer().ended(); }, [&] { return server->step(); }));
    ASSERT_EQ(server->received().size(), TOTAL);
    EXPECT_EQ(first_sequence_mismatch(server->received()), std::string::npos);
}

// Records the library refuses (here one that fails its integrity check) end the stream as a
// connection that failed.
TEST_F(TlsSocket, AForgedRecordAbortsTheConnection) {
    SOCKET s = connected();
    server->send_raw(std::string("\x17\x03\x03\x00\x20", 5) + std::string(32, 'x'));
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_CLOSE) == 1; }));
    EXPECT_EQ(sink.received().back().error, static_cast<unsigned>(WSAECONNABORTED));
    char byte = 0;
    EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNABORTED);
}

// Without a selection the socket blocks: connect waits for the handshake too, and recv for a whole
// record. The far end runs on a thread of its own, as the program is stopped meanwhile.
TEST_F(TlsSocket, ABlockingTlsSocketConnectsSendsAndReceives) {
    bool farDone = false;
    std::thread far([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto in_time = [&] { return std::chrono::steady_clock::now() < deadline; };
        LoopbackPeer accepted;
        while (!(accepted = listener.accept()).valid() && in_time()) {
            std::this_thread::yield();
        }
        TlsServerEnd end(std::move(accepted), made.host);
        while (end.received() != "ping" && !end.failed() && in_time()) {
            end.step();
        }
        end.send("pong");
        while (!end.peer().ended() && in_time()) {
            end.step();
        }
        farDone = end.peer().ended();
    });
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(make_tls_socket(s, "127.0.0.1", nullptr), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(listener.port());
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    EXPECT_EQ(send(s, "ping", 4, 0), 4);
    EXPECT_EQ(recv_text(s, 100), "pong");
    closesocket(s);
    far.join();
    EXPECT_TRUE(farDone);
}

TEST_F(TlsSocket, MakingATlsSocketIsRefusedWhereItCannotBe) {
    SOCKET fresh = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(make_tls_socket(fresh, "", nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(make_tls_socket(fresh, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_FALSE(zirt::platform::is_tls_socket(fresh));
    EXPECT_EQ(make_tls_socket(fresh, "127.0.0.1", nullptr), 0);
    EXPECT_EQ(make_tls_socket(fresh, "127.0.0.1", nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(make_tls_socket(0x7000, "127.0.0.1", nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    SOCKET plain = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(WSAAsyncSelect(plain, sink.hwnd(), NotificationSink::MESSAGE, PROGRAM_EVENTS), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(listener.port());
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    connect(plain, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    EXPECT_EQ(make_tls_socket(plain, "127.0.0.1", nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_CONNECT) == 1; }));
    EXPECT_EQ(make_tls_socket(plain, "127.0.0.1", nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
    closesocket(fresh);
    closesocket(plain);
}

}  // namespace
}  // namespace zirt::testing
