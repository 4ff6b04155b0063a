// TLS sessions against the real demo host (--tls, with certificates the tests make): a whole
// session, the certificate question answered both ways, a changed certificate, the wrong kind of
// client or host on a port, and a handshake that never ends.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "demo_host/host_process.h"
#include "platform/api.h"
#include "resources/program_resources.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"
#include "support/loopback_peer.h"
#include "support/modal_answers.h"
#include "support/pump_steps.h"
#include "support/session_harness.h"
#include "support/test_certificates.h"
#include "support/test_clock.h"

namespace zirt::testing {
namespace {

// The demo host runs in a process of its own: waits for it are bounded in real time.
bool pump_for_host(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    return pump_until(done, [&] { return std::chrono::steady_clock::now() < deadline; });
}

std::string read_file(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        for (size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
            text.append(chunk, got);
        }
        std::fclose(file);
    }
    return text;
}

std::string absolute(const std::string& name) {
    return std::filesystem::absolute(name).string();
}

std::string trusted(unsigned short port) {
    char fingerprint[128] = {};
    std::string key = "127.0.0.1:" + std::to_string(port);
    GetPrivateProfileString("Certificates", key.c_str(), "", fingerprint, sizeof fingerprint,
                            "ZIRT.INI");
    return fingerprint;
}

// A person reads a box: its caption, words that must be in it; then presses a key or a button.
ModalAnswers::Step read_box(const char* caption, std::vector<std::string> words,
                            std::function<void(TestUser&, HWND)> answer) {
    return [caption, words, answer](TestUser& user) {
        std::string screen = user.screen();
        HWND box = FindWindow("#32770", caption);
        EXPECT_NE(box, 0) << "no box " << caption << "\n" << screen;
        for (const std::string& word : words) {
            EXPECT_NE(screen.find(word), std::string::npos) << "no \"" << word << "\"\n" << screen;
        }
        answer(user, box);
    };
}

void press_enter(TestUser& user, HWND) {
    user.queue_press(VK_RETURN);
}

void press_escape(TestUser& user, HWND) {
    user.queue_press(VK_ESCAPE);
}

void click_trust(TestUser& user, HWND box) {
    user.queue_click(GetDlgItem(box, 520));
}

// The fingerprint as the box shows it: upper-case pairs, the first 16 on a line.
std::string first_pairs(const std::string& fingerprint) {
    std::string shown;
    for (size_t i = 0; i < 8; i += 2) {
        shown += (i > 0 ? ":" : "") + fingerprint.substr(i, 2);
    }
    for (char& c : shown) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return shown;
}

class TlsSession : public ::testing::Test {
  protected:
    void SetUp() override {
        zirt::resources::register_program_resources(hInstance);
        ASSERT_TRUE(write_text_file("roots.pem", made.authority.certificatePem));
        setenv("SSL_CERT_FILE", absolute("roots.pem").c_str(), 1);
        setenv("SSL_CERT_DIR", "no-such-directory", 1);
        write_certificate("verified", made.host);
        write_certificate("self-signed", selfSigned);
        write_certificate("other", other);
        write_file("hero.zrt",
                   "[Triggers]\naskname=\"your name?\"\naskpass=Password:\n"
                   "welcome=\"Welcome, Hero.\"\n[Scripts]\n"
                   "init=log hero.log;trigger askname sendname\n"
                   "sendname=say CHARACTER;trigger askpass sendpass\n"
                   "sendpass=say PASSWORD;trigger welcome inside\ninside=say score\n");
        std::strcpy(requestScript, "hero.zrt");
        std::strcpy(requestAddress, "127.0.0.1");
        requestTls = 1;
    }
    void TearDown() override {
        requestTls = 0;
        unsetenv("SSL_CERT_FILE");
        unsetenv("SSL_CERT_DIR");
        zirt::platform::set_connect_timeout(0);
    }

    static void write_certificate(const std::string& name, const TestCertificate& certificate) {
        ASSERT_TRUE(write_text_file(name + ".pem", certificate.certificatePem));
        ASSERT_TRUE(write_text_file(name + ".key", certificate.keyPem));
    }

    static std::vector<std::string> tls_host(const std::string& name) {
        return {"--tls", absolute(name + ".pem"), absolute(name + ".key"), "--tick", "0"};
    }

    // Opens the session on the host; whether the window stayed.
    bool open_on(unsigned short port) {
        requestPortNumber = port;
        return harness.open();
    }

    void close_session() {
        if (IsWindow(harness.window())) {
            DestroyWindow(harness.window());
        }
    }

    TestAuthority made = make_authority_and_host();
    TestCertificate selfSigned = make_certificate({});
    TestCertificate other = make_certificate({});
    SessionHarness harness{"Hero", "pw"};
    ModalAnswers answers{harness.user()};
    MdiClientStandIn mdiClient;
};

// A verified host: the script logs in on the host's words, the trigger after the login answers,
// and the log holds what the pane showed. Nobody is asked anything. Clients whose handshakes stall
// (one silent, one stopped inside its first record) hold nobody up.
TEST_F(TlsSession, AVerifiedHostPlaysAWholeSession) {
    HostProcess host(tls_host("verified"));
    ASSERT_NE(host.port(), 0);
    HostClient silent(host.port());
    HostClient halfway(host.port());
    ASSERT_TRUE(halfway.send(std::string("\x16\x03\x01\x02\x00\x01", 6)));
    ASSERT_TRUE(open_on(host.port()));
    Session* session = harness.session();
    EXPECT_TRUE(session->status & STATUS_CONNECTED);
    EXPECT_TRUE(zirt::platform::is_tls_socket(static_cast<SOCKET>(session->socket)));
    ASSERT_TRUE(pump_for_host([&] {
        return harness.output_text().find("Bread: ") != std::string::npos;
    })) << harness.output_text();
    std::string shown = harness.output_text();
    EXPECT_NE(shown.find("Welcome, Hero."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Hero>> **\r\n"), std::string::npos) << shown;
    EXPECT_EQ(trusted(host.port()), "");  // a verified certificate needs no pin
    close_session();
    std::string log = read_file("hero.log");
    EXPECT_NE(log.find("Welcome, Hero."), std::string::npos) << log;
    EXPECT_NE(log.find("Bread: "), std::string::npos) << log;
    EXPECT_NE(host.log().find("logged in"), std::string::npos) << host.log();
}

// A certificate that does not verify: the box says why and shows the fingerprint. Cancel (Enter,
// the default) ends the connect and remembers nothing; Trust connects and remembers it; the next
// connect is accepted without a box.
TEST_F(TlsSession, AnUnverifiedCertificateIsTrustedOnlyWhenThePersonSaysSo) {
    HostProcess host(tls_host("self-signed"));
    ASSERT_NE(host.port(), 0);
    std::vector<std::string> words = {"Certificate not trusted", "cannot be",
                                      "verified: self-signed certificate",
                                      first_pairs(selfSigned.fingerprint)};
    answers.then(read_box("Certificate not trusted", words, press_enter));
    EXPECT_FALSE(open_on(host.port()));
    EXPECT_FALSE(IsWindow(harness.window()));
    EXPECT_EQ(trusted(host.port()), "");

    answers.then(read_box("Certificate not trusted", words, click_trust));
    ASSERT_TRUE(open_on(host.port()));
    EXPECT_TRUE(harness.session()->status & STATUS_CONNECTED);
    EXPECT_EQ(trusted(host.port()), selfSigned.fingerprint);
    ASSERT_TRUE(pump_for_host([&] {
        return harness.output_text().find("Welcome, Hero.") != std::string::npos;
    })) << harness.output_text();
    close_session();

    ASSERT_TRUE(open_on(host.port()));
    EXPECT_TRUE(harness.session()->status & STATUS_CONNECTED);
    EXPECT_EQ(answers.steps_left(), 0u);
    close_session();
}

// The host's certificate is no longer the one trusted: the box says so as loudly, Escape keeps the
// old fingerprint and ends the connect.
TEST_F(TlsSession, AChangedCertificateIsReported) {
    HostProcess host(tls_host("self-signed"));
    ASSERT_NE(host.port(), 0);
    std::string key = "127.0.0.1:" + std::to_string(host.port());
    WritePrivateProfileString("Certificates", key.c_str(), other.fingerprint.c_str(), "ZIRT.INI");
    answers.then(read_box("Certificate CHANGED",
                          {"WARNING", "CHANGED since you trusted it", "not the one",
                           first_pairs(selfSigned.fingerprint)},
                          press_escape));
    EXPECT_FALSE(open_on(host.port()));
    EXPECT_EQ(trusted(host.port()), other.fingerprint);
}

// The wrong kind of client for a port, both ways round: a plain session on the TLS port is told
// so by the host when the player first types, then closed; a TLS session on a plain port ends its
// connect with a box that names the cause.
TEST_F(TlsSession, PlainAndTlsOnTheOtherKindOfPortFailWithAClearBox) {
    HostProcess tlsHost(tls_host("verified"));
    HostProcess plainHost({"--tick", "0"});
    ASSERT_NE(tlsHost.port(), 0);
    ASSERT_NE(plainHost.port(), 0);

    requestTls = 0;
    ASSERT_TRUE(open_on(tlsHost.port()));
    answers.then(read_box("Session End", {"Connection closed"}, [&](TestUser& user, HWND) {
        std::string shown = harness.output_text();
        EXPECT_NE(shown.find("This port speaks TLS: connect with TLS."), std::string::npos)
            << shown;
        user.queue_press(VK_RETURN);
    }));
    harness.user().type("hello");
    harness.user().press(VK_RETURN);
    ASSERT_TRUE(pump_for_host([&] { return !IsWindow(harness.window()); }));
    EXPECT_NE(tlsHost.log().find("plain text on the TLS port"), std::string::npos) << tlsHost.log();

    requestTls = 1;
    answers.then(read_box("Winsock", {"the host does not speak TLS on"}, press_enter));
    EXPECT_FALSE(open_on(plainHost.port()));
    EXPECT_FALSE(IsWindow(harness.window()));
}

// The demo host's side: a plain client on its TLS port is answered in words it can read before
// the host closes, and others go on being served meanwhile; files that do not hold a certificate
// and its key keep it from starting, with the reason.
TEST_F(TlsSession, TheDemoHostTellsAPlainClientAndRefusesBadFiles) {
    HostProcess host(tls_host("verified"));
    ASSERT_NE(host.port(), 0);
    HostClient plain(host.port());
    ASSERT_TRUE(plain.line("hello"));
    EXPECT_TRUE(plain.until("This port speaks TLS: connect with TLS.\r\n"));
    EXPECT_TRUE(plain.until_end());
    EXPECT_FALSE(plain.was_reset());

    write_file("empty.pem", "");
    struct Case {
        const char* certificate;
        const char* key;
        const char* reason;
    } cases[] = {
        {"missing.pem", "verified.key", "cannot load the certificate"},
        {"verified.pem", "empty.pem", "cannot load the key"},
        {"verified.pem", "other.key", "key values mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string command = std::string("'") + ZIRT_DEMO_HOST + "' --tls '" +
                              absolute(c.certificate) + "' '" + absolute(c.key) +
                              "' 0 >/dev/null 2>refused.log </dev/null";
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        std::string log = read_file("refused.log");
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        EXPECT_EQ(log.find("PRIVATE KEY"), std::string::npos) << log;
    }
}

// A host that ends the handshake: each way ends the connect with one box that names the cause.
TEST_F(TlsSession, AHandshakeTheHostEndsIsReportedWithItsCause) {
    enum class End { Resets, Closes, Refuses };
    struct Case {
        End end;
        const char* words;
    } cases[] = {
        {End::Resets, "TLS failed - the host reset the connection"},
        {End::Closes, "TLS failed - the host closed the connection"},
        {End::Refuses, "TLS handshake refused by the host: sslv3 alert"},
    };
    requestPortNumber = harness.listener().port();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        LoopbackPeer host;
        answers.then(read_box("Winsock", {c.words}, press_enter));
        {
            PumpSteps steps(harness.user());
            steps.after(10, [&](TestUser&) {
                ASSERT_TRUE(
                    pump_until([&] { return (host = harness.listener().accept()).valid(); }));
                ASSERT_TRUE(pump_until([&] { return host.read_available() > 0; }));
                if (c.end == End::Resets) {
                    host.reset();
                } else if (c.end == End::Closes) {
                    host.close();
                } else {
                    host.write_some(std::string("\x15\x03\x03\x00\x02\x02\x28", 7));
                }
            });
            EXPECT_FALSE(harness.open());
        }
        EXPECT_FALSE(IsWindow(harness.window()));
    }
}

// A host that accepts and never answers the handshake: the connect wait goes on as for a connect
// nobody answers, its cancel dialog comes after a second and Cancel ends it without a box; left
// alone, the connect time-out ends it with the time-out's box.
TEST_F(TlsSession, AStalledHandshakeKeepsTheConnectWaitAndItsCancelDialog) {
    requestPortNumber = harness.listener().port();  // accepted by the system, never answered
    {
        PumpSteps steps(harness.user());
        steps.after(900, [](TestUser&) { EXPECT_EQ(cancelDialog, 0); })
            .after(101,
                   [](TestUser& user) {
                       ASSERT_NE(cancelDialog, 0);
                       std::string screen = user.screen();
                       EXPECT_NE(screen.find("Attempting to connect"), std::string::npos) << screen;
                   })
            .after(10,
                   [](TestUser& user) { user.queue_click(GetDlgItem(cancelDialog, IDCANCEL)); });
        EXPECT_FALSE(harness.open());
    }
    EXPECT_FALSE(IsWindow(harness.window()));
    EXPECT_EQ(cancelDialog, 0);

    zirt::platform::set_connect_timeout(3000);
    answers.then(read_box("Winsock", {"Connection timed out"}, press_enter));
    {
        PumpSteps steps(harness.user());
        steps.after(2999, [](TestUser&) { EXPECT_NE(cancelDialog, 0); }).after(1, [](TestUser&) {});
        EXPECT_FALSE(harness.open());
    }
    EXPECT_FALSE(IsWindow(harness.window()));
}

}  // namespace
}  // namespace zirt::testing
