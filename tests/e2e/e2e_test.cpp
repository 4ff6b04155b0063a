// The whole program as a player uses it: the real zirt in a pseudo-terminal, connected to the real
// demo host on a free loopback port, with the example script. Each test has its own host, working
// directory and settings folder. The host runs with --tick 0 so that its time passes only when the
// player types "wait": what it says, and when, follows from the keys alone.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_host/host_process.h"
#include "e2e/zirt_terminal.h"
#include "support/fresh_state.h"
#include "support/test_certificates.h"

namespace zirt::testing {
namespace {

std::vector<std::string> host_options(bool bareLf = false) {
    std::vector<std::string> options{"--tick", "0", "--seed", "7", "--quiet"};
    if (bareLf) {
        options.emplace_back("--bare-lf");
    }
    return options;
}

std::vector<std::string> demo_command_line(const HostProcess& host) {
    return {"127.0.0.1", std::to_string(host.port()), ZIRT_EXAMPLE_SCRIPT, "-c=Hero", "-p=demo"};
}

// The script file's path as the Open dialog's narrow field begins to show it.
std::string script_start() {
    return "│" + std::string(ZIRT_EXAMPLE_SCRIPT).substr(0, 16);
}

// Session windows open maximized, so that the output pane is the terminal's width and nothing
// scrolls away between two looks at the screen. Nothing else is set: the About box still comes.
void settings_with_maximized_sessions() {
    std::filesystem::create_directories(settings_folder());
    write_file(settings_folder() + "/ZIRT.INI", "[SessionWindow]\nmaximize=1\n");
}

// The text rows of a maximized session window's output pane: the rows framed by the pane's
// border, between its top edge and the focus strip, without the border and scroll bar. Nothing
// while the pane is not wholly drawn (a frame cut between two reads, a dialog over it).
std::vector<std::string> output_pane(const Screen& screen) {
    const int top = screen.row_of("┌");
    if (top < 0) {
        return {};
    }
    const int left = screen.column_of(top, U"┌");
    const int right = screen.column_of(top, U"┐");
    std::vector<std::string> rows;
    for (int row = top + 1; row < screen.rows(); ++row) {
        if (screen.cells(row, left, left + 1) != "│") {
            break;
        }
        const std::string edge = screen.cells(row, right, right + 1);
        if (right <= left || (edge != "│" && edge != "█")) {
            return {};
        }
        std::string text = screen.cells(row, left + 1, right);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

// Words apart from where lines break: the pane wraps long lines at a space, the log does not.
std::string words(const std::string& text) {
    std::string out;
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            space = !out.empty();
            continue;
        }
        if (space) {
            out += ' ';
            space = false;
        }
        out += c;
    }
    return out;
}

// A log's text with its line ends (CR LF, as the pane holds them) as LF alone.
std::string lines_of(const std::string& log) {
    std::string text;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] != '\r' || i + 1 >= log.size() || log[i + 1] != '\n') {
            text += log[i];
        }
    }
    return text;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        text += row + "\n";
    }
    return text;
}

bool pane_has_row(const Screen& screen, const std::string& wanted) {
    for (const std::string& row : output_pane(screen)) {
        if (row == wanted) {
            return true;
        }
    }
    return false;
}

// From the About box to a logged-in character, as the quick start goes: Enter closes the About
// box, Enter takes the Open dialog as the command line filled it, the script logs in.
void log_in(ZirtTerminal& zirt) {
    ASSERT_TRUE(zirt.wait_for("[> OK <]")) << zirt.screen().text();
    zirt.type(keys::ENTER);
    ASSERT_TRUE(zirt.wait_for("Character name:")) << zirt.screen().text();
    zirt.type(keys::ENTER);
    ASSERT_TRUE(zirt.wait_for("Exits: north, east, south, west.")) << zirt.screen().text();
}

// The terminal as the program found it: normal screen, no mouse reports, no bracketed paste, the
// cursor shown, the line settings back. The modes are told by the sequences written last.
void expect_terminal_restored(const ZirtTerminal& zirt) {
    const Screen& screen = zirt.screen();
    for (const int mode : {1049, 1000, 1002, 1006, 2004}) {
        EXPECT_FALSE(screen.mode(mode)) << "mode " << mode << " left on";
    }
    EXPECT_TRUE(screen.mode(25)) << "cursor left hidden";
    for (const char* reset : {"\x1b[?1049l", "\x1b[?1000l", "\x1b[?2004l"}) {
        EXPECT_NE(zirt.output().find(reset, zirt.output().rfind("\x1b[?1049h")), std::string::npos)
            << "no " << reset + 1 << " after the screen was taken";
    }
    EXPECT_TRUE(zirt.settings_restored()) << "the terminal's line settings were not put back";
}

bool exited_with(int status, int code) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

TEST(EndToEnd, FirstStartConnectsFromTheCommandLineAndASecondStartRemembers) {
    HostProcess host(host_options());
    ASSERT_NE(host.port(), 0);
    const std::string port = std::to_string(host.port());
    {
        ZirtTerminal zirt(demo_command_line(host));
        ASSERT_TRUE(zirt.wait_for("ZIRT(tm) version 0.1k")) << zirt.screen().text();
        ASSERT_TRUE(zirt.wait_for("[> OK <]")) << zirt.screen().text();
        EXPECT_FALSE(zirt.screen().shows("Character name:"));  // the About box comes first
        zirt.type(keys::ENTER);
        ASSERT_TRUE(zirt.wait_for("Port address:")) << zirt.screen().text();
        ASSERT_TRUE(zirt.wait_until([&](const Screen& s) {
            return s.shows("Hero") && s.shows("127.0.0.1") && s.shows("│" + port) &&
                   s.shows("│****") && s.shows(script_start());
        })) << zirt.screen().text();
        EXPECT_FALSE(zirt.screen().shows("About ZIRT"));
        zirt.type(keys::ENTER);
        // The window is not maximized on a first start: the pane is narrow, its last lines show.
        ASSERT_TRUE(zirt.wait_for("Hero*> ;do named")) << zirt.screen().text();
        zirt.type(keys::ALT_F);
        ASSERT_TRUE(zirt.wait_for("Open Log...")) << zirt.screen().text();
        zirt.type("x");
        EXPECT_TRUE(exited_with(zirt.wait_exit(), 0)) << zirt.screen().text();
        expect_terminal_restored(zirt);
    }
    const std::string settings = read_file(settings_folder() + "/ZIRT.INI");
    EXPECT_NE(settings.find("\nhost_addr="), std::string::npos) << settings;
    EXPECT_NE(settings.find("[AppWindow]\n"), std::string::npos) << settings;  // written at Exit
    EXPECT_NE(settings.find("[Characters]\nHero=,127.0.0.1," + port + "," ZIRT_EXAMPLE_SCRIPT "\n"),
              std::string::npos)
        << settings;
    EXPECT_EQ(settings.find("demo,"), std::string::npos) << "the password was saved:\n" << settings;
    const std::string log = lines_of(read_file("demo.log"));
    EXPECT_NE(log.find("Hero!> Logged in as Hero\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Welcome, Hero.\n"), std::string::npos) << log;

    // Started again without a connection: the frame alone, no About box; File > Open... offers
    // the saved character with its host.
    ZirtTerminal again({});
    ASSERT_TRUE(again.wait_for("File")) << again.screen().text();
    again.type(keys::ALT_F);
    ASSERT_TRUE(again.wait_for("Open Log...")) << again.screen().text();
    again.type("o");
    ASSERT_TRUE(again.wait_for("Port address:")) << again.screen().text();
    ASSERT_TRUE(again.wait_until([&](const Screen& s) {
        return s.shows("Hero") && s.shows("127.0.0.1") && s.shows("│" + port) &&
               s.shows(script_start());
    })) << again.screen().text();
    EXPECT_EQ(again.output().find("About ZIRT"), std::string::npos);
    again.type(keys::ESCAPE);
    ASSERT_TRUE(again.wait_until([](const Screen& s) { return !s.shows("Port address:"); }))
        << again.screen().text();
    again.type(keys::ALT_F);
    ASSERT_TRUE(again.wait_for("Open Log...")) << again.screen().text();
    again.type("x");
    EXPECT_TRUE(exited_with(again.wait_exit(), 0)) << again.screen().text();
    expect_terminal_restored(again);
}

TEST(EndToEnd, TheExampleScriptPlaysAndTheLogHoldsWhatThePaneShowed) {
    HostProcess host(host_options());
    ASSERT_NE(host.port(), 0);
    settings_with_maximized_sessions();
    ZirtTerminal zirt(demo_command_line(host), 72, 100);  // tall enough for all of it
    log_in(zirt);
    EXPECT_TRUE(zirt.wait_until([](const Screen& s) {
        return pane_has_row(s, "Hero>> ****") && pane_has_row(s, "Welcome, Hero.");
    })) << zirt.screen().text();

    // Eight turns make the character hungry; the trigger answers with "eat".
    zirt.type("wait\r");
    ASSERT_TRUE(zirt.wait_for("Time passes.")) << zirt.screen().text();
    zirt.type("\r\r\r\r\r\r\r");  // Enter sends the line again
    ASSERT_TRUE(zirt.wait_until([](const Screen& s) {
        const std::string pane = joined(output_pane(s));
        const size_t hungry = pane.find("\nYou are hungry.\n");
        const size_t fed = pane.find("\nYou are no longer hungry.\n");
        return hungry != std::string::npos && fed != std::string::npos &&
               pane.find("\nHero>> eat\n", hungry) < fed;
    })) << zirt.screen().text();

    zirt.type(keys::F1);
    ASSERT_TRUE(zirt.wait_until([](const Screen& s) {
        const std::string text = joined(output_pane(s));
        return text.find("Hero>> look\nVillage Square\n", text.find("no longer hungry")) !=
               std::string::npos;
    })) << zirt.screen().text();

    zirt.type("say hello\r");
    ASSERT_TRUE(zirt.wait_until([](const Screen& s) {
        return pane_has_row(s, "Hero>> say hello") && pane_has_row(s, "You say: hello");
    })) << zirt.screen().text();
    zirt.type(";note \"typed by hand\"\r");
    ASSERT_TRUE(zirt.wait_until([](const Screen& s) {
        return pane_has_row(s, "Hero*> ;note \"typed by hand\"") &&
               pane_has_row(s, "Hero!> typed by hand");
    })) << zirt.screen().text();

    std::vector<std::string> shown;
    ASSERT_TRUE(zirt.wait_until([&shown](const Screen& s) {
        shown = output_pane(s);
        return !shown.empty() && shown.back() == "Hero!> typed by hand";
    })) << zirt.screen().text();
    zirt.type(keys::ALT_F);
    ASSERT_TRUE(zirt.wait_for("Open Log...")) << zirt.screen().text();
    zirt.type("x");
    EXPECT_TRUE(exited_with(zirt.wait_exit(), 0)) << zirt.screen().text();

    // The log began when init ran, after the first lines; from there on it is the pane's text.
    const std::string log = lines_of(read_file("demo.log"));
    ASSERT_NE(log.find("Hero>> say hello\nYou say: hello\n"), std::string::npos) << log;
    const std::string paneWords = words(joined(shown));
    const std::string logWords = words(log);
    ASSERT_GE(paneWords.size(), logWords.size()) << "the pane lost lines:\n" << joined(shown);
    EXPECT_EQ(paneWords.substr(paneWords.size() - logWords.size()), logWords)
        << "pane:\n"
        << joined(shown) << "log:\n"
        << log;
}

TEST(EndToEnd, TheFileMenuOpensByF10AndByAltF) {
    settings_with_maximized_sessions();
    ZirtTerminal zirt({"-d"});
    ASSERT_TRUE(zirt.wait_for("[> OK <]")) << zirt.screen().text();
    zirt.type(keys::ENTER);
    ASSERT_TRUE(zirt.wait_until([](const Screen& s) { return !s.shows("About ZIRT"); }))
        << zirt.screen().text();

    zirt.type(keys::F10);
    zirt.type(keys::DOWN);
    ASSERT_TRUE(zirt.wait_until([](const Screen& s) {
        return s.shows("│ Open Log...") && s.shows("│ Exit");
    })) << zirt.screen().text();
    // One Escape at a time: two together are Alt+Escape.
    zirt.type(keys::ESCAPE);
    ASSERT_TRUE(zirt.wait_until([](const Screen& s) { return !s.shows("Open Log..."); }))
        << zirt.screen().text();

    zirt.type(keys::ALT_F);
    ASSERT_TRUE(zirt.wait_for("Open Log...")) << zirt.screen().text();
    zirt.type("x");
    EXPECT_TRUE(exited_with(zirt.wait_exit(), 0)) << zirt.screen().text();
    expect_terminal_restored(zirt);
}

// A host that ends its lines with LF alone: each line starts on a row of its own, at the pane's
// left edge, with nothing shown for a line end.
TEST(EndToEnd, ABareLineFeedHostIsShownLineByLine) {
    HostProcess host(host_options(true));
    ASSERT_NE(host.port(), 0);
    settings_with_maximized_sessions();
    ZirtTerminal zirt(demo_command_line(host), 40, 120);
    log_in(zirt);
    // Which comes first, the room or the note of the trigger on "Welcome, Hero.", depends on how
    // the host's lines fall into packets; each line is whole either way.
    const std::vector<std::string> lines{
        "What is your name?",
        "Password:",
        "Welcome, Hero.",
        "Village Square",
        "A cobbled square with a dry fountain in the middle. Lanes lead off in every direction.",
        "Exits: north, east, south, west.",
        "Hero*> ;do named"};
    ASSERT_TRUE(zirt.wait_until([&lines](const Screen& s) {
        for (const std::string& line : lines) {
            if (!pane_has_row(s, line)) {
                return false;
            }
        }
        return true;
    })) << zirt.screen().text();
    for (const std::string& row : output_pane(zirt.screen())) {
        EXPECT_EQ(row.find("\xE2\x90"), std::string::npos) << "a control shown: " << row;
    }
}

// -T against a TLS host whose certificate does not verify: the Open dialog's TLS box is ticked,
// the certificate's box comes, Tab and Enter press "Trust this certificate", the script logs in
// over TLS and the title says so; the settings keep the fingerprint and the character with TLS.
TEST(EndToEnd, ATlsHostsCertificateIsTrustedAndTheSessionPlays) {
    const TestCertificate certificate = make_certificate({});
    ASSERT_TRUE(write_text_file("host.pem", certificate.certificatePem));
    ASSERT_TRUE(write_text_file("host.key", certificate.keyPem));
    std::vector<std::string> options = host_options();
    options.insert(options.end(), {"--tls", std::filesystem::absolute("host.pem").string(),
                                   std::filesystem::absolute("host.key").string()});
    HostProcess host(options);
    ASSERT_NE(host.port(), 0);
    const std::string port = std::to_string(host.port());
    settings_with_maximized_sessions();
    std::vector<std::string> arguments = demo_command_line(host);
    arguments.emplace_back("-T");
    ZirtTerminal zirt(arguments);
    ASSERT_TRUE(zirt.wait_for("[> OK <]")) << zirt.screen().text();
    zirt.type(keys::ENTER);
    ASSERT_TRUE(zirt.wait_for("Character name:")) << zirt.screen().text();
    ASSERT_TRUE(zirt.wait_for("[x] TLS")) << zirt.screen().text();
    zirt.type(keys::ENTER);
    ASSERT_TRUE(zirt.wait_for("Certificate not trusted")) << zirt.screen().text();
    ASSERT_TRUE(zirt.wait_for("[>  Cancel  <]")) << zirt.screen().text();
    zirt.type("\t");  // from Cancel to the other button
    zirt.type(keys::ENTER);
    ASSERT_TRUE(zirt.wait_for("Exits: north, east, south, west.")) << zirt.screen().text();
    ASSERT_TRUE(zirt.wait_for("[Hero [TLS]]")) << zirt.screen().text();
    zirt.type(keys::ALT_F);
    ASSERT_TRUE(zirt.wait_for("Open Log...")) << zirt.screen().text();
    zirt.type("x");
    EXPECT_TRUE(exited_with(zirt.wait_exit(), 0)) << zirt.screen().text();
    const std::string settings = read_file(settings_folder() + "/ZIRT.INI");
    EXPECT_NE(
        settings.find("[Certificates]\n127.0.0.1:" + port + "=" + certificate.fingerprint + "\n"),
        std::string::npos)
        << settings;
    EXPECT_NE(settings.find("\nHero=,127.0.0.1," + port + "," ZIRT_EXAMPLE_SCRIPT ",1\n"),
              std::string::npos)
        << settings;
}

// A host that compresses its stream (--mccp, which speaks telnet, with colours): the game plays
// as with any host, and the log holds the text. With mccp=0 in [Options] the offer is refused,
// the stream stays plain and the game plays the same.
void play_with_compressing_host(bool mccpOff) {
    HostProcess host({"--tick", "0", "--seed", "7", "--mccp", "--colour"});
    ASSERT_NE(host.port(), 0);
    std::filesystem::create_directories(settings_folder());
    write_file(settings_folder() + "/ZIRT.INI", std::string("[SessionWindow]\nmaximize=1\n") +
                                                    (mccpOff ? "[Options]\nmccp=0\n" : ""));
    ZirtTerminal zirt(demo_command_line(host));
    log_in(zirt);
    zirt.type("say hello\r");
    ASSERT_TRUE(zirt.wait_until([](const Screen& s) {
        return pane_has_row(s, "Hero>> say hello") && pane_has_row(s, "You say: hello");
    })) << zirt.screen().text();
    zirt.type(keys::ALT_F);
    ASSERT_TRUE(zirt.wait_for("Open Log...")) << zirt.screen().text();
    zirt.type("x");
    EXPECT_TRUE(exited_with(zirt.wait_exit(), 0)) << zirt.screen().text();
    const std::string log = lines_of(read_file("demo.log"));
    EXPECT_NE(log.find("Exits: north, east, south, west.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Hero>> say hello\nYou say: hello\n"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
    EXPECT_EQ(host.log().find(": compressing") == std::string::npos, mccpOff) << host.log();
}

TEST(EndToEnd, ACompressingHostPlaysAsAny) {
    play_with_compressing_host(false);
}

TEST(EndToEnd, WithMccpOffACompressingHostPlaysPlain) {
    play_with_compressing_host(true);
}

// Ended by SIGTERM while a session is connected, the program puts the terminal back and dies of
// that signal.
TEST(EndToEnd, SigtermLeavesTheTerminalAsItWasFound) {
    HostProcess host(host_options());
    ASSERT_NE(host.port(), 0);
    settings_with_maximized_sessions();
    ZirtTerminal zirt(demo_command_line(host));
    log_in(zirt);
    zirt.signal(SIGTERM);
    const int status = zirt.wait_exit();
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "status " << status;
    expect_terminal_restored(zirt);
    EXPECT_NE(read_file(settings_folder() + "/ZIRT.INI").find("\nhost_addr="), std::string::npos);
}

}  // namespace
}  // namespace zirt::testing
