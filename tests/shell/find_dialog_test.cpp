// Finding text in the output pane, as a person does it: Ctrl+F or the menu, typing into the find
// dialog and pressing Enter, F3 afterwards.
#include "shell/find_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "program_windows.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "shell_fixture.h"
#include "support/test_clock.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;
using zirt::display::MOD_CTRL;

// Offsets:           0         1         2         3         4         5
//                    012345678901234567890123456789012345678901234567890123456789
constexpr char TEXT[] = "You see an orc.\r\nThe Orc hits you.\r\nYou hit the orc.\r\n";
constexpr LONG FIRST = 11;   // "orc"
constexpr LONG SECOND = 21;  // "Orc"
constexpr LONG THIRD = 48;   // "orc"

class Find : public ::testing::Test {
  protected:
    void open(const std::string& script = "") {
        hero = program.open_session("Hero", script);
        ASSERT_NE(hero, 0);
        SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, hero, 0);
        SetWindowText(session()->hwndOutput, "");
        display_text(session(), TEXT, false);
        program.run();
    }
    Session* session() { return ProgramWindows::session(hero); }
    EditRange selection() {
        EditRange range{};
        SendMessage(session()->hwndOutput, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
        return range;
    }
    // The start of the selection, which is three characters long; -1 for anything else.
    LONG match() {
        EditRange range = selection();
        return range.end - range.start == 3 ? range.start : -1;
    }
    HWND find_dialog() { return FindWindow("#32770", "Find"); }
    // A step in the dialog: the selection seen when it comes, then the keys.
    ModalAnswers::Step note_match(std::vector<LONG>* seen, int key = VK_RETURN,
                                  std::uint8_t modifiers = 0) {
        return [this, seen, key, modifiers](TestUser& user) {
            seen->push_back(match());
            user.queue_press(key, modifiers);
        };
    }

    ProgramWindows program;
    HWND hero = 0;
};

TEST_F(Find, UpFromTheEndThenOnAndRoundAgain) {
    open();
    std::vector<LONG> seen;
    bool overThePane = false;
    bool offTheMatch = false;
    auto dialog_over_pane = [this](LONG* top) {
        RECT pane{};
        RECT dialog{};
        GetWindowRect(session()->hwndOutput, &pane);
        GetWindowRect(find_dialog(), &dialog);
        *top = dialog.top - pane.top;
        return dialog.left >= pane.left && dialog.right <= pane.right && dialog.top >= pane.top &&
               dialog.bottom <= pane.bottom;
    };
    program.answers()
        .then([&](TestUser& user) {
            LONG top = 0;
            overThePane = dialog_over_pane(&top) && top == 0;
            user.queue_type("orc");
        })
        .press(VK_RETURN)
        .then([&](TestUser& user) {
            // The text's three lines are the pane's top rows (below its border): the dialog
            // went to the bottom, off them.
            LONG top = 0;
            offTheMatch = dialog_over_pane(&top) && top > 4 * 16;
            user.queue_press(VK_SHIFT);
        })
        .then(note_match(&seen))
        .then(note_match(&seen))
        .then(note_match(&seen))
        .then(note_match(&seen, VK_ESCAPE));
    program.user().press('F', MOD_CTRL);
    EXPECT_TRUE(overThePane);
    EXPECT_TRUE(offTheMatch);
    EXPECT_EQ(seen, (std::vector<LONG>{THIRD, SECOND, FIRST, THIRD}));
    // The match stays selected, in the output pane, which keeps the focus.
    EXPECT_EQ(find_dialog(), 0);
    EXPECT_EQ(match(), THIRD);
    EXPECT_EQ(GetFocus(), session()->hwndOutput);
    EXPECT_NE(session()->mode & MODE_OUTPUT_FOCUSED, 0);
    EXPECT_STREQ(findText, "orc");
}

TEST_F(Find, DownAndMatchCaseFromTheMenu) {
    open();
    std::vector<LONG> seen;
    EditRange start{0, 0};
    SendMessage(session()->hwndOutput, EM_EXSETSEL, 1, reinterpret_cast<LPARAM>(&start));
    program.answers()
        .type("f")
        .type("orc")
        .press('D', MOD_ALT)
        .press(VK_RETURN)
        .then(note_match(&seen))
        .then(note_match(&seen))
        .then(note_match(&seen, 'C', MOD_ALT))  // match case on
        .press(VK_RETURN)
        .then(note_match(&seen))
        .then(note_match(&seen, 'F', MOD_ALT))  // Find Next by its letter
        .then(note_match(&seen))
        .press(VK_ESCAPE);
    program.user().press('F', MOD_ALT);
    EXPECT_EQ(seen, (std::vector<LONG>{FIRST, SECOND, THIRD, FIRST, THIRD, FIRST}));
    EXPECT_EQ(findUp, 0);
    EXPECT_EQ(findMatchCase, 1);

    // The dialog opens as it was left. Upper case, matching case: not there; "Orc" is in one
    // place only, found again from itself.
    seen.clear();
    std::string screen;
    program.answers()
        .then([&](TestUser& user) {
            screen = user.screen();
            user.queue_type("ORC");
        })
        .press(VK_RETURN)
        .then(acknowledge_box("Hero", "Not found"))
        .then(note_match(&seen, 'W', MOD_ALT))
        .type("Orc")
        .press(VK_RETURN)
        .then(note_match(&seen))
        .then(note_match(&seen, VK_ESCAPE));
    program.user().press('F', MOD_CTRL);
    EXPECT_EQ(seen, (std::vector<LONG>{THIRD, SECOND, SECOND}));
    EXPECT_NE(screen.find("Find what: │orc"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[x] Match case"), std::string::npos) << screen;
    EXPECT_NE(screen.find("( ) Up"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(*) Down"), std::string::npos) << screen;
}

TEST_F(Find, NotFoundSaysSoAndLeavesTheFocusWhereItWas) {
    open();
    program.answers()
        .type("troll")
        .press(VK_RETURN)
        .then(acknowledge_box("Hero", "Not found"))
        .press(VK_ESCAPE);
    program.user().press('F', MOD_CTRL);
    EXPECT_EQ(find_dialog(), 0);
    EXPECT_EQ(GetFocus(), session()->hwndInput);
    EXPECT_EQ(session()->mode & MODE_OUTPUT_FOCUSED, 0);
    EXPECT_EQ(selection().start, selection().end);
    // F3 looks again without the dialog, and says so again.
    program.answers().then(acknowledge_box("Hero", "Not found"));
    program.user().press(VK_F3);
    EXPECT_EQ(GetFocus(), session()->hwndInput);
}

TEST_F(Find, F3FindsTheNextMatchUnlessAHotkeyHasIt) {
    open("[HotKeys]\ns_f3=other\n[Scripts]\nother=note other\n");
    std::strcpy(findText, "orc");
    program.user().press(VK_F3);
    EXPECT_EQ(find_dialog(), 0);
    EXPECT_EQ(match(), THIRD);
    EXPECT_EQ(GetFocus(), session()->hwndOutput);
    program.user().press(VK_F3);
    EXPECT_EQ(match(), SECOND);
    // Shift+F3 has a label: it runs (once the output pane lets go of its text, it shows).
    program.user().press(VK_F3, zirt::display::MOD_SHIFT);
    EXPECT_EQ(match(), SECOND);
    program.user().press('S', MOD_CTRL);
    EXPECT_NE(ProgramWindows::output(hero).find("Hero!> other\r\n"), std::string::npos);

    Session* s = session();
    lstrcpyn(s->hotkeys[VK_F3], "other", HOTKEY_LABEL_SIZE);
    SetWindowText(s->hwndOutput, TEXT);
    program.user().press(VK_F3);
    EXPECT_EQ(match(), -1);
    EXPECT_NE(ProgramWindows::output(hero).find("Hero!> other\r\n"), std::string::npos);
}

TEST_F(Find, F3WithoutAnEarlierSearchOpensTheDialog) {
    open();
    bool opened = false;
    program.answers().then([&](TestUser& user) {
        opened = find_dialog() != 0;
        user.queue_press(VK_ESCAPE);
    });
    program.user().press(VK_F3);
    EXPECT_TRUE(opened);
}

// Text that arrives while the dialog is open waits, as while the output pane has the focus.
TEST_F(Find, TheDisplayWaitsWhileTheDialogIsOpen) {
    open("[Triggers]\nnever=zzz\n[Scripts]\ninit=wait never 1 x late\nlate=note late\n");
    std::string whileOpen;
    program.answers()
        .type("hits")
        .press(VK_RETURN)
        .then([&](TestUser& user) {
            advance_clock(2000);
            user.queue_press(VK_SHIFT);
        })
        .then([&](TestUser& user) {
            whileOpen = ProgramWindows::output(hero);
            user.queue_press(VK_ESCAPE);
        });
    program.user().press('F', MOD_CTRL);
    EXPECT_EQ(whileOpen, TEXT);
    EXPECT_EQ(match(), -1);  // "hits" is four characters long
    EXPECT_EQ(selection().start, 25);
    EXPECT_EQ(ProgramWindows::output(hero), TEXT);  // the output pane has the focus now
    program.user().press('S', MOD_CTRL);
    EXPECT_EQ(ProgramWindows::output(hero),
              std::string(TEXT) + "Hero*> ;do late\r\nHero!> late\r\n");
}

// Past 64 KB of a large scrollback the match is found, shown and copied like any other.
TEST(FindLarge, AMatchFarIntoALargeScrollbackIsFoundAndCopied) {
    ProgramWindows program;
    scrollback = 400000;
    HWND hero = program.open_session("Hero");
    ASSERT_NE(hero, 0);
    SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, hero, 0);
    Session* session = ProgramWindows::session(hero);
    std::string line(62, '.');
    line += "\r\n";
    std::string text;
    while (text.size() < 200000) {
        text += line;
    }
    text += "a needle\r\n";
    while (text.size() < 300000) {
        text += line;
    }
    display_text(session, text.c_str(), false);
    program.run();
    ASSERT_EQ(GetWindowTextLength(session->hwndOutput), static_cast<int>(text.size()));
    std::strcpy(findText, "NEEDLE");
    program.user().press(VK_F3);
    EditRange range{};
    SendMessage(session->hwndOutput, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.start, static_cast<LONG>(text.find("needle")));
    EXPECT_EQ(range.end, range.start + 6);
    EXPECT_NE(program.user().screen().find("a needle"), std::string::npos);
    program.user().press('C', MOD_CTRL);
    EXPECT_EQ(program.user().backend().clipboard_text().value_or(""), "needle");
}

}  // namespace
}  // namespace zirt::testing
