/*
 * Opens message boxes and checks the answer returned, the painted box, the focus and which windows
 * are enabled. MessageBox does not return while its box is open, so each test first hands
 * ModalAnswers the steps to run meanwhile; what they see goes into variables that are checked
 * afterwards. The fixture has two top-level windows, with the focus on a child of the first. Steps
 * made by wait() move the test clock forward so that timers come due inside the box's loop.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/user/dialogs.h"
#include "platform/user/input.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/timers.h"
#include "support/modal_answers.h"
#include "support/test_clock.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;

std::string blanks(int count) {
    return std::string(static_cast<size_t>(count), ' ');
}

// The open box, found by its caption.
HWND box(const char* caption) {
    // "#32770" is the system's window class for dialogs. The result is 0 when no such box is open,
    // which the tests use to check that it is gone.
    return FindWindow("#32770", caption);
}

class MessageBoxes : public ::testing::Test {
  protected:
    void SetUp() override {
        register_recorder_class();
        // As large as the 80 x 24 screen, so the rows read in the layout tests begin and end with
        // its frame.
        main = make_recorder("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 80 * 9, 24 * 16);
        pane = make_recorder("pane", WS_CHILD | WS_VISIBLE, 0, 0, 20 * 9, 3 * 16, main, 1);
        other = make_recorder("Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
        SetFocus(pane);
    }
    // A step that only lets time pass; the key is one no window acts on.
    static ModalAnswers::Step wait(DWORD milliseconds) {
        // The time is captured by value because the step runs after wait() has returned.
        return [milliseconds](TestUser& u) {
            advance_clock(milliseconds);
            u.queue_press(VK_SHIFT);
        };
    }

    TestUser user;
    // Declared after user, which it is built from, and so also destroyed before it.
    ModalAnswers answers{user};
    HWND main = 0;
    HWND pane = 0;
    HWND other = 0;
};

TEST_F(MessageBoxes, AnswersByKeyAndClick) {
    // Escape depends on the buttons: with OK alone it answers OK, with Yes and No it answers No,
    // and where there is a Cancel button it answers Cancel.
    struct Case {
        const char* what;
        UINT style;
        ModalAnswers::Step answer;
        int expected;
    } cases[] = {
        {"OK: Enter", MB_OK, [](TestUser& u) { u.queue_press(VK_RETURN); }, IDOK},
        {"OK: Escape", MB_OK, [](TestUser& u) { u.queue_press(VK_ESCAPE); }, IDOK},
        {"OK: click", MB_OK, [](TestUser& u) { u.queue_click(GetDlgItem(box("Q"), IDOK)); }, IDOK},
        {"yes/no: Enter", MB_YESNO, [](TestUser& u) { u.queue_press(VK_RETURN); }, IDYES},
        {"yes/no: Escape", MB_YESNO, [](TestUser& u) { u.queue_press(VK_ESCAPE); }, IDNO},
        {"yes/no: y", MB_YESNO, [](TestUser& u) { u.queue_type("y"); }, IDYES},
        {"yes/no: N", MB_YESNO, [](TestUser& u) { u.queue_type("N"); }, IDNO},
        {"yes/no: Alt+N", MB_YESNO, [](TestUser& u) { u.queue_press('N', MOD_ALT); }, IDNO},
        {"yes/no: Tab, Enter", MB_YESNO,
         [](TestUser& u) {
             // Tab moves from Yes, the default, to No, and Enter then presses the button that has
             // the focus.
             u.queue_press(VK_TAB);
             u.queue_press(VK_RETURN);
         },
         IDNO},
        {"yes/no, No default: Enter", MB_YESNO | MB_DEFBUTTON2,
         [](TestUser& u) { u.queue_press(VK_RETURN); }, IDNO},
        {"yes/no: click No", MB_YESNO,
         [](TestUser& u) { u.queue_click(GetDlgItem(box("Q"), IDNO)); }, IDNO},
        {"OK/Cancel: Escape", MB_OKCANCEL, [](TestUser& u) { u.queue_press(VK_ESCAPE); }, IDCANCEL},
        {"yes/no/cancel: Escape", MB_YESNOCANCEL, [](TestUser& u) { u.queue_press(VK_ESCAPE); },
         IDCANCEL},
    };
    for (const Case& c : cases) {
        // Each case adds one step, used up by the box opened on the next line.
        answers.then(c.answer);
        EXPECT_EQ(MessageBox(0, "Attack?", "Q", c.style), c.expected) << c.what;
        EXPECT_EQ(box("Q"), 0) << c.what;
        EXPECT_EQ(GetFocus(), pane) << c.what;
    }
}

// 80 x 24 cells: the box is as wide as the text, its icon and margins of two cells, and centred.
// It is the active window, in double lines, and casts a shadow over the main window.
TEST_F(MessageBoxes, BoxIsSizedToItsTextAndCentred) {
    // Six rows of box and one of shadow, starting at row (24 - 6) / 2 = 9.
    std::string rows[7];
    answers.then([&](TestUser& u) {
        for (int i = 0; i < 7; ++i) {
            rows[i] = u.screen_row(9 + i);
        }
        u.queue_press(VK_RETURN);
    });
    MessageBox(0, "Connection closed", "Session End", MB_OK | MB_ICONEXCLAMATION);
    // The box is 26 cells wide: two of frame, margins of two on both sides, one for the icon, two
    // between it and the text, and 17 of text. With the main window's frame that makes 1 + 26 + 26
    // + 26 + 1 = 80.
    std::string left = "│" + blanks(26);  // the main window's frame, then the box
    std::string right = blanks(26) + "│";
    std::string shaded = "░" + blanks(25) + "│";
    EXPECT_EQ(rows[0], left + "╔═ Session End ══════════╗" + right);
    EXPECT_EQ(rows[1], left + "║                        ║" + shaded);
    EXPECT_EQ(rows[2], left + "║  !  Connection closed  ║" + shaded);
    EXPECT_EQ(rows[3], left + "║                        ║" + shaded);
    EXPECT_EQ(rows[4], left + "║        [> OK <]        ║" + shaded);
    EXPECT_EQ(rows[5], left + "╚════════════════════════╝" + shaded);
    std::string shadow;
    for (int i = 0; i < 25; ++i) {
        shadow += "░";
    }
    // The row under the box: the shadow starts one column in and is 26 cells long, 25 from the
    // loop and the one that begins shaded.
    EXPECT_EQ(rows[6], left + " " + shadow + shaded);
}

TEST_F(MessageBoxes, LongTextWrapsWithinTheBox) {
    std::string first;
    std::string second;
    answers.then([&](TestUser& u) {
        first = u.screen_row(10);
        second = u.screen_row(11);
        u.queue_press(VK_RETURN);
    });
    MessageBox(0,
               "The quick brown fox jumps over the lazy dog and then the fox runs far away into "
               "the woods",
               "Story", MB_OK);
    // The box is as wide as its longest wrapped line: 47 characters, margins of two and the frame
    // make 53 cells. The shorter second line is filled up with blanks.
    std::string left = "│" + blanks(12);
    std::string right = "░" + blanks(12) + "│";
    EXPECT_EQ(first, left + "║  The quick brown fox jumps over the lazy dog and  ║" + right);
    EXPECT_EQ(second, left + "║  then the fox runs far away into the woods        ║" + right);
}

// With no owner the program stays usable: the person clicks into another window and types there,
// and the box stays in sight above it until answered.
TEST_F(MessageBoxes, BoxWithoutOwnerLeavesTheOtherWindowsUsable) {
    bool boxShown = false;
    bool mainEnabled = false;
    size_t mark = 0;
    answers
        .then([&](TestUser& u) {
            mainEnabled = IsWindowEnabled(main) && IsWindowEnabled(other);
            // Marked once the box is open, so that messages from its opening are not taken for the
            // result of the typing.
            mark = message_log().size();
            u.queue_click(pane);
            u.queue_type("x");
        })
        .then([&](TestUser& u) {
            // Read after the click has gone to the other window, when a box that fell behind it
            // would no longer be seen.
            boxShown = u.screen().find("Done") != std::string::npos;
            u.queue_click(GetDlgItem(box("knight"), IDOK));
        });
    EXPECT_EQ(MessageBox(0, "Done", "knight", MB_OK), IDOK);
    EXPECT_TRUE(mainEnabled);
    EXPECT_TRUE(boxShown);
    EXPECT_NE(log_since(mark).find("pane:CHAR"), std::string::npos);
    EXPECT_EQ(GetFocus(), pane);
}

TEST_F(MessageBoxes, TaskModalBoxDisablesEveryTopLevelWindow) {
    bool anyEnabled = true;
    size_t mark = 0;
    std::string seen;
    answers
        .then([&](TestUser& u) {
            anyEnabled = IsWindowEnabled(main) || IsWindowEnabled(other);
            mark = message_log().size();
            // The pane belongs to a disabled window, so this click must leave nothing in the
            // message log.
            u.queue_click(pane);
        })
        .then([&](TestUser& u) {
            seen = log_since(mark);
            u.queue_type("y");
        });
    EXPECT_EQ(MessageBox(0, "Attack orc?", "knight", MB_YESNO | MB_TASKMODAL), IDYES);
    EXPECT_FALSE(anyEnabled);
    EXPECT_EQ(seen, "");
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(IsWindowEnabled(other));
    EXPECT_EQ(GetFocus(), pane);
}

// The owner is the top-level window of the window given; a window disabled before stays so.
TEST_F(MessageBoxes, BoxWithOwnerDisablesOnlyItsOwner) {
    HWND third = make_recorder("Third", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    // Disabled before the box opens, to check that closing the box enables again just what the box
    // itself disabled.
    EnableWindow(other, FALSE);
    bool mainEnabled = true;
    bool thirdEnabled = false;
    answers.then([&](TestUser& u) {
        mainEnabled = IsWindowEnabled(main);
        thirdEnabled = IsWindowEnabled(third);
        u.queue_press(VK_RETURN);
    });
    // The pane is a child window, so the box has to go up to Main for its owner.
    EXPECT_EQ(MessageBox(pane, "Saved", "knight", MB_OK), IDOK);
    EXPECT_FALSE(mainEnabled);
    EXPECT_TRUE(thirdEnabled);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_FALSE(IsWindowEnabled(other));
}

// A timer inside the first box's loop opens a second, task-modal box; each returns its own
// answer and everything comes back enabled.
TEST_F(MessageBoxes, BoxOpenedFromInsideAnotherBoxsLoop) {
    // A timer procedure is a plain function, so its lambda cannot capture and the answer goes
    // through a static. It is reset on the next line because a static keeps its value if the test
    // is run again.
    static int inner = 0;
    inner = 0;
    SetTimer(main, 1, 100, [](HWND hwnd, UINT, UINT id, DWORD) {
        // Stopped before the box opens; the timer could otherwise come due again inside the inner
        // loop and open another box.
        KillTimer(hwnd, id);
        inner = MessageBox(0, "Flee?", "inner", MB_YESNO | MB_TASKMODAL);
    });
    bool outerDisabled = false;
    // The boxes are answered from the inside out: the wait fires the timer that opens the inner
    // box, "n" closes that one, and Enter closes the outer one.
    answers.then(wait(100))
        .then([&](TestUser& u) {
            // The outer box is a top-level window too, so the task-modal inner box disables it
            // like the others.
            outerDisabled = !IsWindowEnabled(box("outer"));
            u.queue_type("n");
        })
        .press(VK_RETURN);
    EXPECT_EQ(MessageBox(0, "Done", "outer", MB_OK), IDOK);
    EXPECT_EQ(inner, IDNO);
    EXPECT_TRUE(outerDisabled);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(IsWindowEnabled(other));
    EXPECT_EQ(GetFocus(), pane);
}

// A window shows a box and is destroyed while the box is open. Owned, the box goes with it and
// answers 0; unowned, it stays until answered. Either way nothing touches the dead window.
TEST_F(MessageBoxes, WindowDestroyedWhileABoxItCausedIsOpen) {
    // Starts at -1 in each pass, so that an answer of 0 cannot be confused with a box that never
    // returned.
    static int answer = -1;
    struct Case {
        bool owned;
        int expected;
    } cases[] = {{true, 0}, {false, IDOK}};
    for (const Case& c : cases) {
        answer = -1;
        HWND asker =
            make_recorder(c.owned ? "owned" : "unowned", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
        // The box is opened from inside the window's own message handling, so the window is
        // destroyed while that call is still running. wParam tells whether the box gets it as
        // owner.
        set_recorder_hook(asker, [](HWND hwnd, UINT message, WPARAM owned, LPARAM, LRESULT*) {
            if (message != WM_USER + 1) {
                return false;
            }
            // The timer belongs to no window, so destroying the asker does not stop it; the id to
            // stop it by is the one passed to the procedure.
            SetTimer(0, 0, 100, [](HWND, UINT, UINT id, DWORD) {
                KillTimer(0, id);
                // One of the two names exists in each pass; the search for the other finds no
                // window.
                DestroyWindow(FindWindow("RECORDER", "owned"));
                DestroyWindow(FindWindow("RECORDER", "unowned"));
            });
            answer = MessageBox(owned ? hwnd : 0, "Leaving?", "asker", MB_OK);
            return true;
        });
        answers.then(wait(100));
        // The owned box has closed by then, and a key queued for it would have no box to answer.
        if (!c.owned) {
            answers.press(VK_RETURN);
        }
        SendMessage(asker, WM_USER + 1, c.owned ? 1 : 0, 0);
        EXPECT_EQ(answer, c.expected) << c.owned;
        EXPECT_FALSE(IsWindow(asker)) << c.owned;
        EXPECT_EQ(box("asker"), 0) << c.owned;
        EXPECT_TRUE(IsWindowEnabled(main)) << c.owned;
    }
}

TEST_F(MessageBoxes, QuitDuringABoxEndsItAndReachesTheOuterLoop) {
    SetTimer(main, 1, 100, [](HWND, UINT, UINT, DWORD) { PostQuitMessage(3); });
    answers.then(wait(100));
    // Quitting gives 0, which is no button's id, so the caller can tell it from an answer.
    EXPECT_EQ(MessageBox(0, "Done", "knight", MB_OK), 0);
    EXPECT_EQ(box("knight"), 0);
    MSG msg{};
    // The box's loop has to pass the quit message on. GetMessage returns false for it, and the
    // exit code 3 arrives in wParam.
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 3);
}

}  // namespace
}  // namespace zirt::testing
