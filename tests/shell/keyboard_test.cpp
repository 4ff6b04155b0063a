// The session's key handling, driven by key presses on the headless screen: which hotkey a key
// looks up, which characters get through, and what Enter submits.
#include "shell/keyboard.h"

#include <gtest/gtest.h>

#include "program_windows.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

using zirt::display::KeyEvent;
using zirt::display::MOD_ALT;
using zirt::display::MOD_CTRL;
using zirt::display::MOD_SHIFT;

// Each label that is bound to a key notes its own name, so the text shown tells which entry the
// key reached. F2, F10 without Shift and keypad 6 have no entry, and the tests below count on
// that.
constexpr const char* KEYS_SCRIPT = R"([HotKeys]
f1=f1
s_f1=shift_f1
x_lft=gray_left
left=pad_left
num5=five
x_ent=pad_enter
s_f10=shift_f10
[Scripts]
f1=note f1
shift_f1=note shift_f1
gray_left=note gray_left
pad_left=note pad_left
five=note five
pad_enter=note pad_enter
shift_f10=note shift_f10
say=say one;say two
)";

class SessionKeys : public ::testing::Test {
  protected:
    // Opening and maximizing may leave text in the output pane. It is cleared last, so that a test
    // can compare the whole pane with what its own keys produced.
    void SetUp() override {
        hero = program.open_session("Hero", KEYS_SCRIPT);
        ASSERT_NE(hero, 0);
        SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, hero, 0);
        program.run();
        clear_output();
    }

    Session* session() { return ProgramWindows::session(hero); }
    std::string output() { return ProgramWindows::output(hero); }
    std::string input() { return ProgramWindows::input(hero); }
    void clear_output() { SetWindowText(session()->hwndOutput, ""); }
    // The text shown since the last look.
    std::string shown() {
        std::string text = output();
        // Clearing after the read makes successive calls independent: a case in a loop sees its
        // own text and nothing from the case before.
        clear_output();
        return text;
    }
    // Pushes one raw event and runs the program until idle, so the key's effects are complete on
    // return. `extended` tells the gray keys from the keypad keys that share their virtual code,
    // and `text` is the character that comes with the key; left empty, the key brings none.
    void press_key(int virtualKey, std::uint8_t modifiers = 0, bool extended = false,
                   const std::string& text = "") {
        KeyEvent key;
        key.virtualKey = virtualKey;
        key.modifiers = modifiers;
        key.extended = extended;
        key.text = text;
        program.user().backend().push_key(key);
        program.run();
    }
    void focus_output() {
        program.user().click(session()->hwndOutput);
        ASSERT_EQ(GetFocus(), session()->hwndOutput);
    }

    ProgramWindows program;
    HWND hero = 0;
};

TEST_F(SessionKeys, EachKeyLooksUpItsOwnCode) {
    // `shown` is the entire text a key may cause, so an empty string asserts that no label ran.
    // Both left arrows use VK_LEFT and differ in the extended flag alone.
    struct Case {
        const char* what;
        int key;
        std::uint8_t modifiers;
        bool extended;
        const char* shown;
    } cases[] = {
        {"F1", VK_F1, 0, false, "Hero!> f1\r\n"},
        {"Shift+F1", VK_F1, MOD_SHIFT, false, "Hero!> shift_f1\r\n"},
        {"Alt+F1 is a system key-down, looked up as F1", VK_F1, MOD_ALT, false, "Hero!> f1\r\n"},
        {"Ctrl+F1 looks up nothing", VK_F1, MOD_CTRL, false, ""},
        {"gray left arrow", VK_LEFT, 0, true, "Hero!> gray_left\r\n"},
        {"keypad left arrow", VK_LEFT, 0, false, "Hero!> pad_left\r\n"},
        {"F2 has no label", VK_F1 + 1, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        press_key(c.key, c.modifiers, c.extended);
        EXPECT_EQ(shown(), c.shown);
    }
}

TEST_F(SessionKeys, TheOutputPaneKeepsItsNavigationKeys) {
    focus_output();
    // Both arrows have labels, but neither may run here. Had one run, its notice would be held
    // like that of F1 and would turn up in the first shown() below, which expects f1 alone.
    press_key(VK_LEFT, 0, true);
    press_key(VK_LEFT);
    EXPECT_EQ(GetFocus(), session()->hwndOutput);
    // Characters "!" to "(" share those codes: they pass even right after a label ran. The
    // label's notice waits while the output pane has the focus.
    press_key(VK_F1);
    EXPECT_EQ(output(), "");
    // Typing a character moves the focus to the input pane, and that releases the held notice. The
    // character itself must arrive there too, although a label has just run.
    program.user().type("(");
    EXPECT_EQ(input(), "(");
    EXPECT_EQ(GetFocus(), session()->hwndInput);
    EXPECT_EQ(shown(), "Hero!> f1\r\n");
    // The same key as before, now with the focus in the input pane: this time its label is looked
    // up and runs.
    press_key(VK_LEFT);
    EXPECT_EQ(shown(), "Hero!> pad_left\r\n");
}

TEST_F(SessionKeys, AKeyThatRanALabelSwallowsItsCharacter) {
    // The event carries both the key and its character "5". The label takes the key, so the
    // character must not reach the input pane as well.
    press_key(VK_NUMPAD0 + 5, 0, false, "5");
    EXPECT_EQ(shown(), "Hero!> five\r\n");
    EXPECT_EQ(input(), "");
    // Keypad 6 has no label, so its character passes. pendingKey still holds the key's virtual
    // code after the character has gone through.
    press_key(VK_NUMPAD0 + 6, 0, false, "6");
    EXPECT_EQ(input(), "6");
    EXPECT_EQ(session()->pendingKey, VK_NUMPAD0 + 6);
}

TEST_F(SessionKeys, AKeyUpIsLookedUpWithoutShift) {
    press_key(VK_F10, MOD_SHIFT);
    EXPECT_EQ(shown(), "Hero!> shift_f10\r\n");
    // The key-up of Shift+F10 is F10's, and F10 has no label: passed on.
    LPARAM up = 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31);
    // The handler is called directly, to see its return value. In `up`, the repeat count is 1, bit
    // 30 says the key was down before and bit 31 that it is being released.
    EXPECT_EQ(handle_session_key(session(), hero, WM_SYSKEYUP, VK_F10, up), KEY_PASS_ON);
    // Filling the entry for plain F10 makes the same key-up match a label. It is then reported as
    // handled, yet nothing is shown: the label runs on the key-down and must not run a second time
    // on release.
    lstrcpyn(session()->hotkeys[VK_F10], "f1", HOTKEY_LABEL_SIZE);
    EXPECT_EQ(handle_session_key(session(), hero, WM_SYSKEYUP, VK_F10, up), KEY_HANDLED);
    EXPECT_EQ(shown(), "");
}

TEST_F(SessionKeys, KeypadEnterRunsItsLabelAndStillSubmits) {
    program.user().type("look");
    // The extended flag makes this the keypad's Enter. Its label runs first, and its "\r" is not
    // swallowed as the "5" of a labelled keypad 5 is, so the typed line is sent after the notice.
    press_key(VK_RETURN, 0, true, "\r");
    EXPECT_EQ(shown(), "Hero!> pad_enter\r\nHero>> look\r\n");
}

// Read from the program-wide log, which keeps what `clear` takes off the pane.
TEST_F(SessionKeys, CommandLinesAreEchoedUnlessTheyAreClearOrNoteAlone) {
    // In the log "Hero*> " marks an echoed command line, "Hero!> " a notice and "Hero>> " a line
    // sent. The echo is left out for the bare word in either case; with an argument, as in ";clear
    // now", the line is echoed. A lone ";" is still a command line, while an empty line is sent as
    // it is.
    struct Case {
        const char* typed;
        const char* logged;
    } cases[] = {
        {";clear", ""},
        {";CLEAR", ""},
        {";Note", ""},
        {";note hi", "Hero*> ;note hi\r\nHero!> hi\r\n"},
        {";clear now", "Hero*> ;clear now\r\n"},
        {";say one;say two", "Hero*> ;say one;say two\r\nHero>> one\r\nHero>> two\r\n"},
        {";", "Hero*> ;\r\n"},
        {"", "Hero>> \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Creating the file anew empties it, so a case reads its own lines alone. It is closed
        // before it is read, and the handle is set to 0 so that later output is not written to a
        // closed file.
        globalLogFile = _lcreat("all.log", 0);
        SetWindowText(session()->hwndInput, c.typed);
        program.user().press(VK_RETURN);
        _lclose(globalLogFile);
        globalLogFile = 0;
        EXPECT_EQ(read_file("all.log"), c.logged);
    }
}

TEST_F(SessionKeys, TheSubmittedLineStaysSelectedForTheNextKey) {
    program.user().type("north");
    program.user().press(VK_RETURN);
    // The line stays in the input pane after it is sent, so a second Enter sends it again. As it
    // is also selected, typing "s" replaces it; otherwise the pane would hold "norths".
    program.user().press(VK_RETURN);
    EXPECT_EQ(shown(), "Hero>> north\r\nHero>> north\r\n");
    program.user().type("s");
    EXPECT_EQ(input(), "s");
}

TEST_F(SessionKeys, AnotherPrefixMakesTheSemicolonPlainText) {
    // 47 is the code of "/". From here on ";note x" is sent to the host as text, and "/note x"
    // runs as a command.
    cmd_prefix[0] = 47;
    program.user().type(";note x");
    program.user().press(VK_RETURN);
    EXPECT_EQ(shown(), "Hero>> ;note x\r\n");
    SetWindowText(session()->hwndInput, "/note x");
    program.user().press(VK_RETURN);
    EXPECT_EQ(shown(), "Hero*> /note x\r\nHero!> x\r\n");
}

TEST_F(SessionKeys, EnterInTheOutputPaneSubmitsTheInputPane) {
    program.user().type("west");
    // The line is typed before the focus moves, because typing in the output pane would bring the
    // focus back. Enter then has to find the text in the other pane.
    focus_output();
    program.user().press(VK_RETURN);
    EXPECT_EQ(shown(), "Hero>> west\r\n");
    EXPECT_EQ(GetFocus(), session()->hwndInput);
}

TEST_F(SessionKeys, APastedLineBreakIsSentWithinOneLine) {
    program.user().paste("one\r\ntwo");
    // The prefix appears once in the expected text: the break travels inside a single send and
    // does not split it in two.
    program.user().press(VK_RETURN);
    EXPECT_EQ(shown(), "Hero>> one\r\ntwo\r\n");
}

TEST_F(SessionKeys, CtrlSTwiceReturnsToWhereItStarted) {
    EXPECT_EQ(GetFocus(), session()->hwndInput);
    program.user().press('S', MOD_CTRL);
    EXPECT_EQ(GetFocus(), session()->hwndOutput);
    // The mode bit has to follow the focus both ways, so it is checked after either switch.
    EXPECT_NE(session()->mode & MODE_OUTPUT_FOCUSED, 0);
    program.user().press('S', MOD_CTRL);
    EXPECT_EQ(GetFocus(), session()->hwndInput);
    EXPECT_EQ(session()->mode & MODE_OUTPUT_FOCUSED, 0);
}

TEST_F(SessionKeys, ShiftF5AndShiftF4NeitherCascadeNorTile) {
    // SetUp maximized the first session. Restoring it leaves ordinary windows, whose rectangles
    // would change if the keys arranged them.
    SendMessage(hwndMDIClient, WM_MDIRESTORE, hero, 0);
    HWND other = program.open_session("Other");
    RECT before{};
    GetWindowRect(other, &before);
    // VK_F1 + 4 is F5 and VK_F1 + 3 is F4.
    press_key(VK_F1 + 4, MOD_SHIFT);
    press_key(VK_F1 + 3, MOD_SHIFT);
    RECT after{};
    GetWindowRect(other, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
}

// A label or command line that closes its own window: the rest of the key's handling leaves the
// released session alone (the sanitizer build shows any touch).
TEST(SessionKeysClosing, TheWindowClosedFromItsOwnKeyLeavesNothingBehind) {
    ProgramWindows program;
    HWND hero = program.open_session("Hero", "[HotKeys]\nf1=quit\n[Scripts]\nquit=term\n");
    ASSERT_NE(hero, 0);
    // F1 runs `quit`, whose `term` closes the window while the key is still being handled.
    program.user().press(VK_F1);
    EXPECT_FALSE(IsWindow(hero));
    HWND again = program.open_session("Again", "[Scripts]\nx=note x\n");
    // The same from a typed command: Enter's handler must finish after the session whose input
    // pane it was reading has gone.
    program.user().type(";term");
    program.user().press(VK_RETURN);
    EXPECT_FALSE(IsWindow(again));
    EXPECT_EQ(GetWindow(hwndMDIClient, GW_CHILD), 0);
}

}  // namespace
}  // namespace zirt::testing
