// A session on a loopback host that speaks telnet as game hosts do: what the host is answered,
// what reaches the pane, the logs, the triggers and the record file, and the password's masking.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "platform/api.h"
#include "script/script_session.h"
#include "session/send_path.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "shell/program_windows.h"
#include "support/fresh_state.h"
#include "support/session_harness.h"
#include "support/telnet_bytes.h"

namespace zirt::testing {
namespace {

using namespace zirt::testing::telnet;

std::string naws(int columns, int rows) {
    std::string size{static_cast<char>(columns >> 8), static_cast<char>(columns & 0xFF),
                     static_cast<char>(rows >> 8), static_cast<char>(rows & 0xFF)};
    std::string escaped;
    for (char c : size) {
        escaped += c;
        if (c == IAC) {
            escaped += c;
        }
    }
    return sub(NAWS, escaped);
}

// The output pane's size in cells, as the host is to learn it.
std::string pane_size(Session* session) {
    RECT client{};
    GetClientRect(session->hwndOutput, &client);
    return naws(static_cast<int>(client.right / 9), static_cast<int>(client.bottom / 16));
}

// TERM as the test wants it, and as it was afterwards.
class TerminalType {
  public:
    explicit TerminalType(const char* value) {
        const char* old = getenv("TERM");
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        if (value != nullptr) {
            setenv("TERM", value, 1);
        } else {
            unsetenv("TERM");
        }
    }
    ~TerminalType() {
        if (had_) {
            setenv("TERM", old_.c_str(), 1);
        } else {
            unsetenv("TERM");
        }
    }

  private:
    bool had_;
    std::string old_;
};

class TelnetSession : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.open());
        harness.connect();
        SetFocus(harness.session()->hwndInput);
    }
    std::string answered() { return harness.host_received_since(); }
    std::string screen() { return harness.user().screen(); }
    std::string input_text() {
        char text[256] = {};
        GetWindowText(harness.session()->hwndInput, text, sizeof text);
        return text;
    }

    TerminalType term{"xterm-256color"};
    SessionHarness harness;
};

// A host's opening as real ones send it: its offers and requests before the banner, the
// unsupported among them refused, then the terminal types asked for and the character set
// agreed. None of it reaches the pane or the log.
TEST_F(TelnetSession, TheOpeningIsAnsweredAndNeverShown) {
    Session* session = harness.session();
    session->logFile = _lcreat("session.log", 0);
    harness.host_sends(cmd(WILL, EOR_OPTION) + cmd(WILL, SGA) + cmd(DO, TTYPE) + cmd(DO, NAWS) +
                       cmd(DO, CHARSET) + cmd(WILL, GMCP) + cmd(DO, NEW_ENVIRON) +
                       cmd(WILL, MCCP2) + "Welcome to the game!\r\n");
    EXPECT_EQ(answered(), cmd(DO, EOR_OPTION) + cmd(DO, SGA) + cmd(WILL, TTYPE) + cmd(WILL, NAWS) +
                              pane_size(session) + cmd(WILL, CHARSET) + cmd(DONT, GMCP) +
                              cmd(WONT, NEW_ENVIRON) + cmd(DO, MCCP2));
    std::string send = sub(TTYPE, "\x01");
    harness.host_sends(send + send + send + send + sub(CHARSET, "\x01;UTF-8;ISO-8859-1"));
    EXPECT_EQ(answered(), sub(TTYPE, std::string(1, '\0') + "ZIRT") +
                              sub(TTYPE, std::string(1, '\0') + "xterm-256color") +
                              sub(TTYPE, std::string(1, '\0') + "MTTS 269") +
                              sub(TTYPE, std::string(1, '\0') + "MTTS 269") +
                              sub(CHARSET, "\x02UTF-8"));
    harness.host_sends("By what name do you go? " + std::string{IAC, GA});
    _lclose(session->logFile);
    session->logFile = 0;
    EXPECT_EQ(harness.output_text(), "Welcome to the game!\r\nBy what name do you go? ");
    EXPECT_EQ(read_file("session.log"), harness.output_text());
}

// Without a known terminal the type is "ANSI"; without colours (ansi=0) MTTS claims UTF-8 only.
TEST(TelnetTerminalType, AnUnknownTerminalIsAnsiAndMttsFollowsTheColours) {
    TerminalType term(nullptr);
    SessionHarness harness;
    ansi = 0;
    ASSERT_TRUE(harness.open());
    harness.connect();
    std::string send = sub(TTYPE, "\x01");
    harness.host_sends(cmd(DO, TTYPE) + send + send + send);
    EXPECT_EQ(harness.host_received(), cmd(WILL, TTYPE) +
                                           sub(TTYPE, std::string(1, '\0') + "ZIRT") +
                                           sub(TTYPE, std::string(1, '\0') + "ANSI") +
                                           sub(TTYPE, std::string(1, '\0') + "MTTS 4"));
    ansi = 1;
}

// A host that answers every refusal with the same offer: the program refuses once, and the
// offers stop getting anything.
TEST_F(TelnetSession, ARefusalLoopEndsAfterOneRefusal) {
    std::string refusals;
    harness.host_sends(cmd(WILL, GMCP) + cmd(DO, NEW_ENVIRON));
    for (int round = 0; round < 20; ++round) {
        std::string got = answered();
        refusals += got;
        if (got.empty()) {
            harness.host_sends(cmd(WILL, GMCP) + cmd(DO, NEW_ENVIRON) + "x");
        } else {
            harness.host_sends(got == cmd(DONT, GMCP) + cmd(WONT, NEW_ENVIRON)
                                   ? cmd(WILL, GMCP) + cmd(DO, NEW_ENVIRON)
                                   : "");
        }
    }
    EXPECT_EQ(refusals, cmd(DONT, GMCP) + cmd(WONT, NEW_ENVIRON));
    EXPECT_EQ(harness.output_text(), std::string(19, 'x'));
}

// Half a megabyte inside one subnegotiation, across many reads: none of it is kept beyond the
// bound or shown, and the text on both sides of it is whole.
TEST_F(TelnetSession, AHugeSubnegotiationIsBoundedAndTheTextAroundItIsWhole) {
    std::string huge(512 * 1024, 'j');
    for (size_t at = 1000; at < huge.size(); at += 4096) {
        huge[at] = IAC;
        huge.insert(at, 1, IAC);
    }
    harness.host_sends("before " + std::string{IAC, SB, GMCP} + huge);
    harness.host_sends(std::string{IAC, SE} + "after\r\n");
    EXPECT_EQ(harness.output_text(), "before after\r\n");
    EXPECT_EQ(answered(), "");
    harness.host_sends(cmd(WILL, ECHO));
    EXPECT_EQ(answered(), cmd(DO, ECHO));
}

// The password prompt: while the host echoes, what is typed shows as stars in the input pane
// and in the echo line, and the host and the record file get it as typed. Once the host echoes
// no more, the pane is cleared (the password never shows in clear) and typing shows again.
TEST_F(TelnetSession, WhileTheHostEchoesThePasswordIsMaskedButSentAsTyped) {
    Session* session = harness.session();
    session->recordFile = _lcreat("record.txt", 0);
    harness.host_sends("Password: " + cmd(WILL, ECHO) + std::string{IAC, GA});
    EXPECT_EQ(answered(), cmd(DO, ECHO));
    EXPECT_EQ(session->hostEchoes, 1);
    harness.user().type("open sesame");
    EXPECT_NE(screen().find("***********"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("open"), std::string::npos) << screen();
    harness.user().press(VK_RETURN);
    EXPECT_EQ(answered(), "open sesame\r\n");
    EXPECT_EQ(harness.output_text(), "Password: Hero>> ***********\r\n");
    EXPECT_EQ(screen().find("open"), std::string::npos) << screen();

    harness.host_sends("\r\n" + cmd(WONT, ECHO) + "Welcome back.\r\n");
    EXPECT_EQ(answered(), cmd(DONT, ECHO));
    EXPECT_EQ(session->hostEchoes, 0);
    EXPECT_EQ(GetWindowTextLength(session->hwndInput), 0);
    harness.user().type("look");
    EXPECT_NE(screen().find("look"), std::string::npos) << screen();
    EXPECT_EQ(screen().find("open"), std::string::npos) << screen();
    harness.user().press(VK_RETURN);
    EXPECT_EQ(answered(), "look\r\n");
    _lclose(session->recordFile);
    session->recordFile = 0;
    EXPECT_EQ(harness.output_text(),
              "Password: Hero>> ***********\r\n\r\nWelcome back.\r\nHero>> look\r\n");
    EXPECT_EQ(read_file("record.txt"), "open sesame\r\nlook\r\n");
    // Nor does the command history keep it.
    harness.user().press(VK_UP, zirt::display::MOD_CTRL, true);
    harness.user().press(VK_UP, zirt::display::MOD_CTRL, true);
    EXPECT_EQ(input_text(), "look");
}

// A 255 byte in what is sent goes twice on the wire, once to the record file.
TEST_F(TelnetSession, A255ByteInASentLineIsDoubledOnlyOnTheWire) {
    Session* session = harness.session();
    session->recordFile = _lcreat("record.txt", 0);
    harness.user().type("say ");
    SendMessage(session->hwndInput, WM_CHAR, 0xFF, 0);
    harness.user().type("!");
    harness.user().press(VK_RETURN);
    std::string file(3000, '\xff');
    send_line(session, file.c_str(), "block.txt");
    end_sent_file(session);
    _lclose(session->recordFile);
    session->recordFile = 0;
    EXPECT_EQ(answered(), "say \xff\xff!\r\n" + std::string(6000, '\xff'));
    EXPECT_EQ(read_file("record.txt"), "say \xff!\r\n" + file);
}

// A prompt ended by GA or EOR is a line of its own for the triggers, though the text after it
// follows in the same read; a GA after a line end adds nothing.
TEST(TelnetPrompts, AGaPromptIsALineForTheTriggers) {
    ScriptSession script(R"([Triggers]
hp=HP:
rest=rest
[Scripts]
line=say TRIGGER_LINE
rested=say rested
)");
    ASSERT_TRUE(script.loaded());
    script.run("trigger hp line; trigger rest rested");
    script.shown();
    script.sent();
    script.harness().host_sends("HP:10>" + std::string{IAC, GA} + "You hit the troll.\r\n");
    EXPECT_EQ(script.sent(), "HP:10>\r\n");
    EXPECT_EQ(script.shown(), "HP:10>You hit the troll.\r\nHero*> ;do line\r\nHero>> HP:10>\r\n");
    script.harness().host_sends("You rest.\r\n" + std::string{IAC, GA} + std::string{IAC, EOR});
    EXPECT_EQ(script.sent(), "rested\r\n");
    script.harness().host_sends(std::string{IAC, GA});
    EXPECT_EQ(script.sent(), "");
}

// A bare-LF host shows the prompt as a line, as it shows a read that ends with one; a GA that
// comes in the read after its prompt adds no empty line.
TEST_F(TelnetSession, ABareLfHostShowsAPromptAsALine) {
    harness.host_sends("Hello\nHP:10>" + std::string{IAC, EOR} + "You hit.\n");
    EXPECT_EQ(harness.output_text(), "Hello\r\nHP:10>\r\nYou hit.\r\n");
    harness.host_sends("HP:9>");
    harness.host_sends(std::string{IAC, GA} + "Ouch.\n");
    EXPECT_EQ(harness.output_text(), "Hello\r\nHP:10>\r\nYou hit.\r\nHP:9>\r\nOuch.\r\n");
}

// Both decoders on: a coloured prompt followed by more text in the same read keeps its colour in
// the pane, and the colours after it stay where they belong.
TEST_F(TelnetSession, APromptMarkKeepsTheColoursInPlace) {
    constexpr WORD RED = text_foreground(TEXT_RED);
    constexpr WORD GREEN = text_foreground(TEXT_GREEN);
    auto styles = [&] {
        std::string letters;
        HWND pane = harness.session()->hwndOutput;
        for (int at = 0; at < GetWindowTextLength(pane); ++at) {
            LRESULT style = SendMessage(pane, EM_GETSTYLE, 0, at);
            letters += style == RED ? 'r' : style == GREEN ? 'g' : style == TS_DEFAULT ? '.' : '?';
        }
        return letters;
    };
    harness.host_sends("\x1b[31mHP:10>\x1b[0m" + std::string{IAC, GA} +
                       "You \x1b[32mhit\x1b[0m.\r\n");
    EXPECT_EQ(harness.output_text(), "HP:10>You hit.\r\n");
    EXPECT_EQ(styles(), "rrrrrr....ggg...");
    harness.host_sends("\x1b[32mHP:9>" + std::string{IAC, EOR} + "\x1b[0mOuch\r\n");
    EXPECT_EQ(harness.output_text(), "HP:10>You hit.\r\nHP:9>Ouch\r\n");
    EXPECT_EQ(styles(), "rrrrrr....ggg...ggggg......");
}

// With telnet off the host's bytes are the text, byte for byte (NUL bytes go, as always), and
// nothing is answered or doubled.
TEST(TelnetOff, TheRawStreamIsTheText) {
    SessionHarness harness;
    telnet_enabled = 0;
    ASSERT_TRUE(harness.open());
    harness.connect();
    Session* session = harness.session();
    session->logFile = _lcreat("session.log", 0);
    std::string raw = cmd(WILL, ECHO) + cmd(DO, NAWS) + "Name: " + std::string{IAC, GA} + "\r\n" +
                      sub(TTYPE, "\x01") + std::string{IAC, IAC} + "\xc3\xa9\r\n";
    harness.host_sends(raw);
    harness.host_sends(std::string("a\0b\r\n", 5));
    _lclose(session->logFile);
    session->logFile = 0;
    EXPECT_EQ(harness.output_text(), raw + "ab\r\n");
    EXPECT_EQ(read_file("session.log"), raw + "ab\r\n");
    EXPECT_EQ(session->hostEchoes, 0);
    send_line(session, "\xff", nullptr);
    EXPECT_EQ(harness.host_received(), "\xff\r\n");
}

// The session window reports the output pane's size when the host asks, and again each time the
// window's size changes it.
TEST(TelnetWindowSize, TheHostLearnsTheOutputPanesSizeAndEachChange) {
    LoopbackListener listener;
    ProgramWindows program("");
    resolvedAddress = inet_addr("127.0.0.1");
    requestPortNumber = listener.port();
    HWND window = program.open_session("Hero");
    ASSERT_NE(window, 0);
    Session* session = ProgramWindows::session(window);
    ASSERT_NE(session, nullptr);
    LoopbackPeer host;
    ASSERT_TRUE(pump_until([&] {
        host = listener.accept();
        return host.valid();
    }));
    auto received = [&] {
        pump_until([&] { return host.read_available() == 0; });
        std::string got = host.received();
        host.clear_received();
        return got;
    };
    SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELONG(400, 300));
    EXPECT_EQ(received(), "") << "not asked for yet";
    host.write_some(cmd(DO, NAWS));
    ASSERT_TRUE(pump_until([&] { return host.read_available() > 0; }));
    EXPECT_EQ(received(), cmd(WILL, NAWS) + naws(41, 13));
    SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, window, 0);
    program.run();
    std::string maximized = received();
    EXPECT_EQ(maximized, pane_size(session));
    EXPECT_NE(maximized, naws(41, 13));
    SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELONG(400, 300));
    EXPECT_EQ(received(), naws(41, 13));
    SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELONG(400, 300));
    EXPECT_EQ(received(), "") << "the same size again";
    ShowWindow(window, SW_MINIMIZE);
    program.run();
    EXPECT_EQ(received(), "") << "minimized";
    ShowWindow(window, SW_RESTORE);
    program.run();
    EXPECT_EQ(received(), pane_size(session)) << "restored";
}

}  // namespace
}  // namespace zirt::testing
