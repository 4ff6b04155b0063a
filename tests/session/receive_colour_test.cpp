// The host's colours on their way through the receive path: out of the text the chunks, logs and
// triggers see, beside it into the output pane and onto the screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/api.h"
#include "platform/display/cell_grid.h"
#include "platform/user/test_seams.h"
#include "script/script_session.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"
#include "support/session_harness.h"

namespace zirt::testing {
namespace {

constexpr WORD RED = text_foreground(TEXT_RED);
constexpr WORD BRIGHT_RED = text_foreground(9) | TS_BOLD;
constexpr WORD GREEN = text_foreground(TEXT_GREEN);
constexpr WORD YELLOW = text_foreground(TEXT_YELLOW);

char letter(LRESULT style) {
    switch (style) {
        case TS_DEFAULT:
            return '.';
        case RED:
            return 'r';
        case BRIGHT_RED:
            return 'R';
        case GREEN:
            return 'g';
        case YELLOW:
            return 'y';
        default:
            return '?';
    }
}

// The style of every byte of the output pane, as a letter.
std::string pane_styles(HWND pane) {
    std::string letters;
    int length = GetWindowTextLength(pane);
    for (int at = 0; at < length; ++at) {
        letters += letter(SendMessage(pane, EM_GETSTYLE, 0, at));
    }
    return letters;
}

class ReceiveColour : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.open());
        harness.connect();
    }
    std::string styles() const { return pane_styles(harness.session()->hwndOutput); }
    SessionHarness harness;
};

TEST_F(ReceiveColour, CrLfHostsTextIsShownPlainWithItsColoursBeside) {
    harness.host_sends("\x1b[31mred\x1b[0m and \x1b[1;31mbright\x1b[0m\r\n\x1b[2J\x1b[Hclear\r\n");
    EXPECT_EQ(harness.output_text(), "red and bright\r\nclear\r\n");
    EXPECT_EQ(styles(), "rrr" + std::string(5, '.') + "RRRRRR" + std::string(9, '.'));
}

// Split anywhere across reads: the sequence is finished by the next read, and the colour a read
// ends in goes on into the next one.
TEST_F(ReceiveColour, ASequenceSplitAcrossReadsIsFinishedByTheNext) {
    harness.host_sends("one \x1b[3");
    harness.host_sends("2mtwo\r\n");
    harness.host_sends("still green \x1b[");
    harness.host_sends("0m plain\r\n");
    EXPECT_EQ(harness.output_text(), "one two\r\nstill green  plain\r\n");
    EXPECT_EQ(styles(), "...." + std::string(5 + 12, 'g') + std::string(8, '.'));
}

// A read of nothing but sequences leaves no empty chunk behind to stop the queue.
TEST_F(ReceiveColour, AReadOfOnlySequencesShowsNothingAndStopsNothing) {
    harness.host_sends("\x1b[33m");
    harness.host_sends("\x1b]0;title\x07");
    EXPECT_EQ(harness.session()->receiveQueue, nullptr);
    harness.host_sends("yellow\r\n");
    EXPECT_EQ(harness.output_text(), "yellow\r\n");
    EXPECT_EQ(styles(), "yyyyyyyy");
}

TEST_F(ReceiveColour, BareLfHostsLinesKeepTheirColours) {
    harness.host_sends("\x1b[32mgreen\nplain? \x1b[33myellow\x1b[m\n\x1b[31mred\nand on\n");
    EXPECT_TRUE(harness.session()->mode & MODE_BARE_LF_HOST);
    EXPECT_EQ(harness.output_text(), "green\r\nplain? yellow\r\nred\r\nand on\r\n");
    // A line end added takes the colour its line ends in.
    EXPECT_EQ(styles(), std::string(7 + 7, 'g') + std::string(8, 'y') + std::string(5 + 8, 'r'));
}

// Each line's chunk may take the block of the line shown before it: longer and shorter lines in
// turn, coloured or not, keep nothing of the one before.
TEST_F(ReceiveColour, BareLfLinesTakeNothingOfTheLineShownBefore) {
    harness.host_sends("\x1b[31m" + std::string(150, 'a') + "\x1b[m\nb\n" + std::string(300, 'c') +
                       "\n\x1b[32md\x1b[m\ne\n");
    EXPECT_EQ(harness.output_text(),
              std::string(150, 'a') + "\r\nb\r\n" + std::string(300, 'c') + "\r\nd\r\ne\r\n");
    EXPECT_EQ(styles(), std::string(152, 'r') + std::string(3 + 302, '.') + "ggg" + "...");
}

// A line with more colour changes than a batch of lines keeps goes to the pane on its own, between
// the lines gathered before and after it.
TEST_F(ReceiveColour, ABareLfLineOfManyColoursIsShownWhole) {
    std::string many;
    std::string shown;
    for (int i = 0; i < 1100; ++i) {
        many += "\x1b[31mr\x1b[32mg";
        shown += "rg";
    }
    harness.host_sends("first\n" + many + "\n\x1b[mafter\n");
    EXPECT_EQ(harness.output_text(), "first\r\n" + shown + "\r\nafter\r\n");
    std::string rg;
    for (int i = 0; i < 1100; ++i) {
        rg += "rg";
    }
    EXPECT_EQ(styles(), std::string(7, '.') + rg + "gg" + std::string(7, '.'));
}

// The program's own lines are in the default colour, between coloured text of the host's.
TEST_F(ReceiveColour, EchoLinesAreInTheDefaultColour) {
    harness.host_sends("\x1b[31mred, never reset\r\n");
    display_text(harness.session(), "Hero>> say hi\r\n", false);
    harness.host_sends("more\r\n");
    EXPECT_EQ(harness.output_text(), "red, never reset\r\nHero>> say hi\r\nmore\r\n");
    EXPECT_EQ(styles(), std::string(18, 'r') + std::string(15, '.') + "rrrrrr");
}

TEST_F(ReceiveColour, HeldTextKeepsItsColoursWhenReleased) {
    Session* session = harness.session();
    SetFocus(session->hwndOutput);
    harness.host_sends("\x1b[32mheld\x1b[0m text\r\n");
    harness.host_sends("and \x1b[31mmore\r\n");
    EXPECT_EQ(harness.output_text(), "");
    SetFocus(session->hwndInput);
    EXPECT_EQ(harness.output_text(), "held text\r\nand more\r\n");
    EXPECT_EQ(styles(), "gggg" + std::string(7 + 4, '.') + "rrrrrr");
}

// Lines go from the top as ever; the colours of what stays stay with it.
TEST_F(ReceiveColour, ColoursFollowTheTextWhenThePaneIsTrimmed) {
    std::string text;
    for (int i = 0; i < 600; ++i) {
        text += (i % 2 == 0 ? "\x1b[31m" : "\x1b[32m") + std::string(47, 'x') + "\x1b[0m\r\n";
    }
    harness.host_sends(text);
    harness.host_sends("\x1b[33mlast\r\n");
    std::string shown = harness.output_text();
    ASSERT_LT(shown.size(), 600u * 49);  // trimmed
    const std::string colours = styles();
    ASSERT_EQ(colours.size(), shown.size());
    EXPECT_EQ(colours.substr(colours.size() - 6), "yyyyyy");
    // Every line that stayed is one colour but for its line end, and the colours alternate.
    char previous = 0;
    for (size_t at = 0; at + 6 < shown.size(); at += 49) {
        ASSERT_EQ(shown.substr(at + 47, 2), "\r\n");
        const char colour = colours[at];
        EXPECT_TRUE(colour == 'r' || colour == 'g') << at;
        EXPECT_EQ(colours.substr(at, 47), std::string(47, colour)) << at;
        EXPECT_NE(colour, previous) << at;
        previous = colour;
    }
}

// Without memory for a read's runs the text is shown all the same, in the default colour.
TEST_F(ReceiveColour, WithoutMemoryForTheColoursTheTextStillShows) {
    zirt::platform::fail_nth_global_alloc(2);  // the chunk, then its runs
    harness.host_sends("\x1b[31mred\r\n");
    EXPECT_EQ(harness.output_text(), "red\r\n");
    EXPECT_EQ(styles(), ".....");
    harness.host_sends("on\r\n");
    EXPECT_EQ(styles(), ".....rrrr");
}

TEST_F(ReceiveColour, TheScreenShowsTheColours) {
    ShowWindow(harness.window(), SW_SHOWMAXIMIZED);
    harness.host_sends("You are \x1b[1;31mhungry\x1b[0m.\r\n");
    harness.run();
    const zirt::display::CellGrid& grid = zirt::platform::draw_screen_now();
    int row = 0;
    size_t column = std::string::npos;
    for (; row < grid.size().rows; ++row) {
        column = harness.user().screen_row(row).find("You are hungry.");
        if (column != std::string::npos) {
            break;
        }
    }
    ASSERT_NE(column, std::string::npos) << harness.user().screen();
    // The row begins with the border's box line: three bytes of UTF-8 for one cell.
    const int first = static_cast<int>(column) - 2;
    EXPECT_EQ(grid.at(first, row).style, zirt::display::Style{});
    for (int i = 8; i < 14; ++i) {
        EXPECT_EQ(grid.at(first + i, row).style,
                  (zirt::display::Style{zirt::display::Color::BrightRed,
                                        zirt::display::Color::Default, zirt::display::ATTR_BOLD}))
            << i;
    }
    EXPECT_EQ(grid.at(first + 14, row).style, zirt::display::Style{});
}

TEST_F(ReceiveColour, LogsAndTheClipboardGetThePlainText) {
    Session* session = harness.session();
    session->logFile = _lcreat("session.log", 0);
    globalLogFile = _lcreat("all.log", 0);
    harness.host_sends("\x1b[31mYou are hungry\x1b[0m\r\n\x1b]0;t\x07\x1b[1mok\r\n");
    _lclose(session->logFile);
    session->logFile = 0;
    _lclose(globalLogFile);
    globalLogFile = 0;
    EXPECT_EQ(read_file("session.log"), "You are hungry\r\nok\r\n");
    EXPECT_EQ(read_file("all.log"), "You are hungry\r\nok\r\n");
    SetFocus(session->hwndOutput);
    SendMessage(session->hwndOutput, EM_SETSEL, 0, MAKELPARAM(4, 18));
    harness.user().press('C', zirt::display::MOD_CTRL);
    EXPECT_EQ(harness.user().backend().clipboard_text().value_or(""), "are hungry\r\nok");
}

// ansi=0: the sequences reach the pane, the logs and the triggers as they came, and nothing has a
// colour.
TEST_F(ReceiveColour, WithAnsiOffTheBytesGoThroughAsTheyCame) {
    ansi = 0;
    Session* session = harness.session();
    session->logFile = _lcreat("session.log", 0);
    const std::string bytes = "\x1b[31mred\x1b[0m\r\n\x1b]0;t\x07\x1b[2Jx\r\n";
    harness.host_sends(bytes.substr(0, 3));
    harness.host_sends(bytes.substr(3));
    _lclose(session->logFile);
    session->logFile = 0;
    EXPECT_EQ(harness.output_text(), bytes);
    EXPECT_EQ(read_file("session.log"), bytes);
    EXPECT_EQ(styles(), std::string(bytes.size(), '.'));
    ShowWindow(harness.window(), SW_SHOWMAXIMIZED);
    harness.run();
    EXPECT_NE(harness.user().screen().find("␛[31mred␛[0m"), std::string::npos)
        << harness.user().screen();
    ansi = 1;
}

// One line sent per firing: the line, whether it holds "31m" and whether it holds "hungry".
constexpr const char* SCRIPT = R"([Triggers]
hungry=You are hungry

[Scripts]
eat=say TRIGGER_LINE "|" findstr(TRIGGER_LINE,"31m",0) findstr(TRIGGER_LINE,"hungry",0)
)";

TEST(ReceiveColourTriggers, ARedLineFiresATriggerOnItsPlainText) {
    ScriptSession script(SCRIPT);
    script.run("trigger hungry eat");
    script.harness().host_sends("\x1b[1;31mYou are hungry\x1b[0m\r\n");
    EXPECT_EQ(script.sent(), "You are hungry|01\r\n");
    // Split inside the sequence.
    script.harness().host_sends("\x1b[3");
    script.harness().host_sends("1mYou are hungry\r\n");
    EXPECT_EQ(script.sent(), "You are hungry|01\r\n");
}

TEST(ReceiveColourTriggers, WithAnsiOffTheTriggersSeeTheSequences) {
    ScriptSession script(SCRIPT);
    ansi = 0;
    script.run("trigger hungry eat");
    script.harness().host_sends("\x1b[31mYou are hungry\x1b[0m\r\n");
    EXPECT_EQ(script.sent(), "\x1b[31mYou are hungry\x1b[0m|11\r\n");
    ansi = 1;
}

}  // namespace
}  // namespace zirt::testing
