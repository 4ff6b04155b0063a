// The session window as a player sees and uses it: the panes' layout and the focus strip, text held
// while the output pane has the focus, the clipboard keys, dropped files.
#include <gtest/gtest.h>

#include "platform/kernel/global_memory.h"
#include "platform/user/test_seams.h"
#include "program_windows.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "shell_fixture.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

using zirt::display::Color;
using zirt::display::MOD_CTRL;

RECT child_rect(HWND parent, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    POINT corner{0, 0};
    ClientToScreen(parent, &corner);
    return {rect.left - corner.x, rect.top - corner.y, rect.right - corner.x,
            rect.bottom - corner.y};
}

void expect_rect(const RECT& actual, const RECT& expected) {
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

// The strip's colour as the screen shows it: the background of the cell at its left end.
Color strip_colour(Session* session) {
    POINT corner{session->focusStrip.left, session->focusStrip.top};
    ClientToScreen(session->hwndSession, &corner);
    return zirt::platform::draw_screen_now().at(corner.x / 9 + 1, corner.y / 16).style.background;
}

// Alt+"-" as the terminal reports it; the window menu that comes up is kept, then `key` chooses.
std::string window_menu_by_alt_minus(ProgramWindows& program, int key) {
    std::string menu;
    program.answers().then([&](TestUser& user) {
        menu = user.screen();
        user.queue_press(key);
    });
    zirt::display::KeyEvent altMinus;
    altMinus.virtualKey = 0xBD;
    altMinus.modifiers = zirt::display::MOD_ALT;
    altMinus.text = "-";
    program.user().backend().push_key(altMinus);
    program.run();
    return menu;
}

class SessionWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        hero = program.open_session("Hero");
        ASSERT_NE(hero, 0);
    }
    void maximize() {
        SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, hero, 0);
        program.run();
    }
    Session* session() { return ProgramWindows::session(hero); }
    std::string output() { return ProgramWindows::output(hero); }
    std::string input() { return ProgramWindows::input(hero); }

    ProgramWindows program;
    HWND hero = 0;
};

// Five sixths and one sixth of the height with 5-pixel margins; below 25 pixels the sizes are
// those of 25.
TEST_F(SessionWindow, ThePanesAndTheStripFollowTheClientSize) {
    struct Case {
        LONG width, height;
        RECT output, strip, input;
    } cases[] = {
        {400, 300, {5, 5, 395, 245}, {5, 245, 395, 250}, {5, 250, 395, 295}},
        {20, 20, {5, 5, 20, 15}, {5, 15, 20, 20}, {5, 20, 20, 19}},
        {720, 336, {5, 5, 715, 275}, {5, 275, 715, 280}, {5, 280, 715, 331}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SendMessage(hero, WM_SIZE, SIZE_RESTORED, MAKELONG(c.width, c.height));
        expect_rect(child_rect(hero, session()->hwndOutput), c.output);
        expect_rect(session()->focusStrip, c.strip);
        RECT in = child_rect(hero, session()->hwndInput);
        EXPECT_EQ(in.left, c.input.left);
        EXPECT_EQ(in.top, c.input.top);
        EXPECT_EQ(in.right, c.input.right);
    }
}

// The frame's caption is off the screen, so the menu bar names the maximized session.
TEST_F(SessionWindow, AMaximizedWindowInEightyByTwentyFourShowsBothPanes) {
    maximize();
    program.user().type("x");
    std::string screen = program.user().screen();
    const char* expected =
        " File  Window                        ZIRT - [Hero]                         Help \n"
        " ┌────────────────────────────────────────────────────────────────────────────┐ \n";
    EXPECT_EQ(screen.substr(0, std::string(expected).size()), expected) << screen;
    int outputRows = 0;
    int row = 2;
    for (; program.user().screen_row(row).find("│ ") == 1; ++row) {
        ++outputRows;
    }
    EXPECT_GE(outputRows, 16) << screen;
    // The strip takes the output pane's bottom border row, then the input pane's box follows.
    EXPECT_EQ(program.user().screen_row(row + 1).rfind(" ┌──", 0), 0u) << screen;
    EXPECT_EQ(program.user().screen_row(row + 4).rfind(" └──", 0), 0u) << screen;
    EXPECT_EQ(program.user().screen_row(row + 2), " │x" + std::string(75, ' ') + "│ ") << screen;
}

// The terminal made small and then large again: the panes keep all their text, the output pane
// shows its last line, the input pane what was being typed, and the strip is back between them.
TEST_F(SessionWindow, ResizingTheTerminalLosesNothingFromThePanes) {
    maximize();
    std::string lines;
    for (int i = 1; i <= 40; ++i) {
        lines += "line " + std::to_string(i) + "\r\n";
    }
    display_text(session(), lines.c_str(), false);
    program.run();
    program.user().type("draft");
    ASSERT_EQ(output(), lines);
    for (zirt::display::CellSize size : {zirt::display::CellSize{40, 12}, {8, 3}, {80, 24}}) {
        SCOPED_TRACE(size.columns);
        program.user().backend().resize(size);
        program.run();
        EXPECT_TRUE(IsZoomed(hero));
        EXPECT_EQ(output(), lines);
        EXPECT_EQ(input(), "draft");
        if (size.columns == 40) {
            std::string small = program.user().screen();
            EXPECT_NE(small.find("│line 40 "), std::string::npos) << small;
        }
    }
    std::string screen = program.user().screen();
    EXPECT_NE(screen.find("│line 40 "), std::string::npos) << screen;
    EXPECT_NE(screen.find("│draft "), std::string::npos) << screen;
    EXPECT_EQ(strip_colour(session()), Color::Green);
}

TEST_F(SessionWindow, TheStripIsRedWhileTheOutputPaneHasTheFocus) {
    maximize();
    EXPECT_EQ(strip_colour(session()), Color::Green);
    program.user().click(session()->hwndOutput);
    EXPECT_EQ(strip_colour(session()), Color::Red);
    program.user().click(session()->hwndInput);
    EXPECT_EQ(strip_colour(session()), Color::Green);
}

TEST_F(SessionWindow, TextArrivingWhileTheOutputPaneHasTheFocusShowsWhenItLosesIt) {
    maximize();
    program.user().click(session()->hwndOutput);
    display_text(session(), "one", true);
    display_text(session(), "two", true);
    program.run();
    EXPECT_EQ(output(), "");
    program.user().type("n");
    EXPECT_EQ(GetFocus(), session()->hwndInput);
    EXPECT_EQ(input(), "n");
    EXPECT_EQ(output(), "one\r\ntwo\r\n");
}

TEST_F(SessionWindow, TheClipboardKeysCopyFromTheOutputPaneIntoTheInputPane) {
    maximize();
    display_text(session(), "alpha beta gamma", true);
    program.run();
    HWND out = session()->hwndOutput;
    SetFocus(out);
    SendMessage(out, EM_SETSEL, 0, MAKELONG(6, 10));
    program.user().press('C', MOD_CTRL);
    EXPECT_EQ(program.user().backend().clipboard_text().value_or(""), "beta");
    SetWindowText(session()->hwndInput, "say !");
    SendMessage(session()->hwndInput, EM_SETSEL, 0, MAKELONG(4, 4));
    SetFocus(out);
    program.user().press('V', MOD_CTRL);
    EXPECT_EQ(input(), "say beta!");
    EXPECT_EQ(GetFocus(), session()->hwndInput);
    SetFocus(out);
    SendMessage(out, EM_SETSEL, 0, MAKELONG(11, 18));
    program.user().press('X', MOD_CTRL);
    EXPECT_EQ(input(), "gamma\r\n");
    // Nothing selected at the very start: the clipboard is left alone.
    SetFocus(out);
    SendMessage(out, EM_SETSEL, 0, MAKELONG(0, 0));
    program.user().press('C', MOD_CTRL);
    EXPECT_EQ(program.user().backend().clipboard_text().value_or(""), "gamma\r\n");
}

TEST_F(SessionWindow, DeleteInTheOutputPaneEditsItsText) {
    maximize();
    display_text(session(), "abc", false);
    program.run();
    SetFocus(session()->hwndOutput);
    SendMessage(session()->hwndOutput, EM_SETSEL, 0, MAKELONG(0, 0));
    program.user().press(VK_DELETE, 0, true);
    EXPECT_EQ(output(), "bc");
}

TEST_F(SessionWindow, FilesDroppedOnTheInputPaneAreSentInOrder) {
    maximize();
    write_file("a.txt", "first\r\n");
    write_file("b.txt", "second\r\n");
    write_file("c.txt", "third\r\n");
    globalLogFile = _lcreat("all.log", 0);
    program.user().backend().push_drop(
        {test_directory() + "/a.txt", test_directory() + "/b.txt", test_directory() + "/c.txt"});
    program.run();
    _lclose(globalLogFile);
    globalLogFile = 0;
    std::string log = read_file("all.log");
    size_t a = log.find("a.txt");
    size_t b = log.find("b.txt");
    size_t c = log.find("c.txt");
    ASSERT_NE(a, std::string::npos) << log;
    ASSERT_NE(b, std::string::npos) << log;
    ASSERT_NE(c, std::string::npos) << log;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
}

TEST_F(SessionWindow, FilesDroppedOnTheOutputPaneAreNotSent) {
    maximize();
    write_file("a.txt", "first\r\n");
    SetFocus(session()->hwndOutput);
    program.user().backend().push_drop({test_directory() + "/a.txt"});
    program.run();
    SetFocus(session()->hwndInput);
    program.run();
    EXPECT_EQ(output().find("a.txt"), std::string::npos) << output();
}

}  // namespace
}  // namespace zirt::testing

namespace zirt::testing {
namespace {

// A minimized session is its title along the bottom; a click on it, or Alt+"-" and Restore from
// its window menu, brings it back.
TEST_F(SessionWindow, AMinimizedSessionComesBackByAClickOrItsWindowMenu) {
    HWND villain = program.open_session("Villain");
    ShowWindow(hero, SW_MINIMIZE);
    program.run();
    EXPECT_EQ(program.user().screen_row(23).rfind(" Hero ", 0), 0u) << program.user().screen();
    program.user().click_cell(2, 23);
    EXPECT_FALSE(IsIconic(hero));
    EXPECT_EQ(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0), hero);

    ShowWindow(villain, SW_MINIMIZE);
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, villain, 0);
    program.run();
    std::string menu = window_menu_by_alt_minus(program, VK_RETURN);
    EXPECT_NE(menu.find("Restore"), std::string::npos) << menu;
    EXPECT_FALSE(IsIconic(villain));
}

// A session that cannot be made takes its window with it; the program goes on.
TEST(SessionWindowCreation, AWindowWhoseSessionFailsGoesAgain) {
    for (unsigned nth : {1u, 2u, 4u}) {
        SCOPED_TRACE(nth);
        ProgramWindows program;
        unsigned blocks = zirt::platform::live_global_blocks();
        if (nth > 1) {
            program.answers().then(acknowledge_box("Ghost", "Insufficient memory"));
        }
        zirt::platform::fail_nth_global_alloc(nth);
        program.open_session("Ghost");
        zirt::platform::fail_nth_global_alloc(0);
        EXPECT_EQ(GetWindow(hwndMDIClient, GW_CHILD), 0);
        EXPECT_EQ(zirt::platform::live_global_blocks(), blocks);
        EXPECT_EQ(GetMenu(hwndFrame), frameMenu);
        EXPECT_NE(program.open_session("Hero"), 0);
    }
}

// In the small window a session opens in, the strip lands on the output pane's border row rather
// than on the input pane's text.
TEST_F(SessionWindow, TheStripNeverHidesWhatIsTyped) {
    program.user().type("north");
    std::string screen = program.user().screen();
    EXPECT_NE(screen.find("│north"), std::string::npos) << screen;
    program.user().press(VK_RETURN);
    screen = program.user().screen();
    EXPECT_NE(screen.find("│Hero>> north"), std::string::npos) << screen;
    EXPECT_NE(screen.find("│north"), std::string::npos) << screen;
}

// Alt+"-" opens the session window's menu from the pane that has the focus.
TEST_F(SessionWindow, AltMinusOpensTheWindowMenuFromThePane) {
    ASSERT_EQ(GetFocus(), session()->hwndInput);
    std::string menu = window_menu_by_alt_minus(program, 'X');
    EXPECT_NE(menu.find("Maximize"), std::string::npos) << menu;
    EXPECT_TRUE(IsZoomed(hero));
}

}  // namespace
}  // namespace zirt::testing
