// The command history of a session's input pane, stepped through by key presses on the headless
// screen: which line each press brings, with and without hotkeys on the arrows.
#include "shell/command_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_windows.h"
#include "session/session.h"
#include "shell/program_state.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_CTRL;
using zirt::display::MOD_SHIFT;

// A key press and the input pane's text after it.
struct Press {
    const char* what;
    int key;
    std::uint8_t modifiers;
    bool extended;
    const char* input;
};

class CommandHistory : public ::testing::Test {
  protected:
    void open(const std::string& script = "") {
        hero = program.open_session("Hero", script);
        ASSERT_NE(hero, 0);
        SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, hero, 0);
        program.run();
    }
    Session* session() { return ProgramWindows::session(hero); }
    std::string input() { return ProgramWindows::input(hero); }
    void submit(const std::string& line) {
        SetWindowText(session()->hwndInput, line.c_str());
        program.user().press(VK_RETURN);
    }
    void presses(const std::vector<Press>& table) {
        for (const Press& p : table) {
            program.user().press(p.key, p.modifiers, p.extended);
            EXPECT_EQ(input(), p.input) << p.what;
        }
    }
    // The caret's offset in the input pane (nothing selected).
    LRESULT caret() {
        auto selection = static_cast<DWORD>(SendMessage(session()->hwndInput, EM_GETSEL, 0, 0));
        EXPECT_EQ(LOWORD(selection), HIWORD(selection));
        return HIWORD(selection);
    }

    ProgramWindows program;
    HWND hero = 0;
};

TEST_F(CommandHistory, CtrlArrowsStepBackAndForthAndGiveBackWhatWasBeingTyped) {
    open();
    submit("north");
    submit("south");
    submit("south");  // kept once
    submit(";note hi");
    submit("");  // an empty line is not kept
    program.user().type("dra");
    presses({
        {"back to the newest", VK_UP, MOD_CTRL, true, ";note hi"},
        {"the repeated line once", VK_UP, MOD_CTRL, true, "south"},
        {"the oldest", VK_UP, MOD_CTRL, true, "north"},
        {"nothing older", VK_UP, MOD_CTRL, true, "north"},
        {"forth", VK_DOWN, MOD_CTRL, true, "south"},
        {"Ctrl+Shift steps too", VK_DOWN, MOD_CTRL | MOD_SHIFT, true, ";note hi"},
        {"past the newest: the typing", VK_DOWN, MOD_CTRL, true, "dra"},
        {"nothing newer", VK_DOWN, MOD_CTRL, true, "dra"},
        {"the keypad's Ctrl+Up", VK_UP, MOD_CTRL, false, ";note hi"},
    });
    EXPECT_EQ(caret(), 8);  // at the end of the line brought back
    program.user().type("!");
    EXPECT_EQ(input(), ";note hi!");
    // A submitted line ends the stepping: the next step back starts from the newest line.
    program.user().press(VK_RETURN);
    presses({
        {"the edited line is the newest", VK_UP, MOD_CTRL, true, ";note hi!"},
        {"then the one it came from", VK_UP, MOD_CTRL, true, ";note hi"},
    });
}

TEST_F(CommandHistory, UpOnTheFirstLineAndDownOnTheLastStepWhenNoHotkeyTakesThem) {
    open();
    submit("one");
    submit("two");
    program.user().paste("first\r\nsecond");
    presses({
        {"Up on the second line moves to the first", VK_UP, 0, true, "first\r\nsecond"},
        {"Up on the first line steps back", VK_UP, 0, true, "two"},
        {"keypad Up", VK_UP, 0, false, "one"},
        {"Shift+Up only selects", VK_UP, MOD_SHIFT, true, "one"},
        {"Down on the (only) last line", VK_DOWN, 0, true, "two"},
        {"back to the typing", VK_DOWN, 0, true, "first\r\nsecond"},
    });
    // The typing came back with its caret at the end, on its last line: Down has nothing newer
    // and stays with the pane, Up moves within it before it steps.
    presses({
        {"Down with nothing newer", VK_DOWN, 0, true, "first\r\nsecond"},
        {"Up within the typing", VK_UP, 0, true, "first\r\nsecond"},
        {"Up at its top", VK_UP, 0, true, "two"},
    });
}

TEST_F(CommandHistory, AHotkeyOnAnArrowWins) {
    open("[HotKeys]\nx_up=up\nx_dn=down\n[Scripts]\nup=note up\ndown=note down\n");
    submit("one");
    submit("two");
    program.user().type("x");
    SetWindowText(session()->hwndOutput, "");
    presses({
        {"gray Up runs its label", VK_UP, 0, true, "x"},
        {"keypad Up has none: steps", VK_UP, 0, false, "two"},
        {"gray Down runs its label", VK_DOWN, 0, true, "two"},
        {"Ctrl+Up is never a hotkey: steps", VK_UP, MOD_CTRL, true, "one"},
        {"Ctrl+Down steps", VK_DOWN, MOD_CTRL, true, "two"},
        {"keypad Down steps", VK_DOWN, 0, false, "x"},
    });
    EXPECT_EQ(ProgramWindows::output(hero), "Hero!> up\r\nHero!> down\r\n");
}

TEST_F(CommandHistory, WithTheOutputPaneFocusedTheArrowsAreItsOwn) {
    open();
    submit("one");
    program.user().click(session()->hwndOutput);
    ASSERT_EQ(GetFocus(), session()->hwndOutput);
    program.user().press(VK_UP, MOD_CTRL, true);
    program.user().press(VK_UP, 0, true);
    EXPECT_EQ(input(), "one");
    EXPECT_EQ(GetFocus(), session()->hwndOutput);
}

TEST_F(CommandHistory, APasswordTypedWhileTheHostEchoesIsNeverKept) {
    open();
    submit("Hero");
    session()->hostEchoes = 1;
    submit("secret");
    session()->hostEchoes = 0;
    submit("look");
    presses({
        {"the line after it", VK_UP, MOD_CTRL, true, "look"},
        {"the line before it", VK_UP, MOD_CTRL, true, "Hero"},
        {"nothing else", VK_UP, MOD_CTRL, true, "Hero"},
    });
}

// The history keeps its newest lines within its bounds, and the session releases it.
TEST_F(CommandHistory, TheNewestLinesAreKeptWithinTheBounds) {
    open();
    for (int i = 0; i < HISTORY_LINES + 20; ++i) {
        remember_line(session(), ("line " + std::to_string(i)).c_str());
    }
    const ::CommandHistory* history = session()->history;
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->count, HISTORY_LINES);
    for (int i = 0; i < HISTORY_LINES; ++i) {
        step_history(session(), true);
    }
    EXPECT_EQ(input(), "line 20");
    EXPECT_FALSE(step_history(session(), true));

    std::string longLine(30000, 'x');
    for (int i = 0; i < 6; ++i) {
        longLine[0] = static_cast<char>('a' + i);
        remember_line(session(), longLine.c_str());
    }
    EXPECT_LE(history->used, HISTORY_BYTES);
    EXPECT_EQ(history->count, 4);  // four of 30001 bytes fit in 128 KB
    step_history(session(), true);
    EXPECT_EQ(input()[0], 'f');
}

}  // namespace
}  // namespace zirt::testing
