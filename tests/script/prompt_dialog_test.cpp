/*
 * Drives the modal script prompt, and the connect-cancel dialog that shares its dialog procedure,
 * over a plain frame window. Steps are queued in ModalAnswers before show_prompt is called,
 * because that call returns only once the dialog has been answered; a step inspects the open
 * dialog and queues the input that ends it. Question, default and result travel through the
 * globals textBuffer and workBuffer, and the position through promptPlacement, so the fixture sets
 * them before each test. The cancel dialog is created, inspected and destroyed by the tests
 * themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/api.h"
#include "resources/program_resources.h"
#include "script/prompt_dialog.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "support/modal_answers.h"
#include "support/session_harness.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;

// The prompt dialog over a frame window of its own, so that closing the session leaves it.
class PromptDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without an open
        // session.
        ASSERT_TRUE(harness.open());
        zirt::resources::register_program_resources(hInstance);
        WNDCLASS info{};
        info.lpfnWndProc = DefWindowProc;
        info.lpszClassName = "TEST_FRAME";
        RegisterClass(&info);
        // 80 columns by 24 rows of 9 by 16 pixel cells, the same cell size the drag test divides
        // by.
        hwndFrame = CreateWindow("TEST_FRAME", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 80 * 9, 24 * 16, 0, 0, hInstance, nullptr);
        promptPlacement = {9 * 10, 16 * 2};
        std::strcpy(textBuffer, "Your name?");
        std::strcpy(workBuffer, "abc");
    }
    void TearDown() override {
        // These globals outlive the fixture; without the reset a dragged position would leak into
        // whatever runs next.
        hwndFrame = 0;
        promptPlacement = {0, 0};
    }

    // The dialog is found by its caption, the character's name.
    static HWND dialog() { return FindWindow("#32770", "Hero"); }
    static std::string item_text(HWND hDlg, int id) {
        // The zero fill makes the result an empty string when nothing is copied; at most 63
        // characters are returned.
        char text[64] = {};
        GetDlgItemText(hDlg, id, text, sizeof text);
        return text;
    }
    static POINT corner(HWND hwnd) {
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        return {rect.left, rect.top};
    }

    // Must stay declared before answers, whose initializer calls harness.user(): members are built
    // in declaration order.
    SessionHarness harness{"Hero"};
    ModalAnswers answers{harness.user()};
};

bool operator==(POINT a, POINT b) {
    return a.x == b.x && a.y == b.y;
}

TEST_F(PromptDialog, AsksTheQuestionUnderTheCharactersNameWithTheDefaultInTheField) {
    // Snapshot taken while the dialog is up, since its controls can no longer be read once
    // show_prompt has returned.
    struct Seen {
        bool found;
        std::string question;
        std::string field;
        std::string screen;
        bool frameEnabled;
        bool fieldFocused;
        POINT place;
    } seen{};
    answers.then([&](TestUser& user) {
        HWND hDlg = dialog();
        seen = {hDlg != 0,
                item_text(hDlg, PROMPT_QUESTION_ID),
                item_text(hDlg, PROMPT_ANSWER_ID),
                user.screen(),
                IsWindowEnabled(hwndFrame) != FALSE,
                GetFocus() == GetDlgItem(hDlg, PROMPT_ANSWER_ID),
                corner(hDlg)};
        user.queue_type("xyz\r");  // the default is selected: typing replaces it
    });
    EXPECT_TRUE(show_prompt(harness.session()));
    EXPECT_STREQ(workBuffer, "xyz");
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.question, "Your name?");
    EXPECT_EQ(seen.field, "abc");
    EXPECT_NE(seen.screen.find("Your name?"), std::string::npos);
    EXPECT_EQ(seen.screen.find("Enter:"), std::string::npos);
    EXPECT_FALSE(seen.frameEnabled);
    EXPECT_TRUE(seen.fieldFocused);
    EXPECT_TRUE(seen.place == (POINT{9 * 10, 16 * 2}));
    // The frame was disabled while the prompt was open and has to accept input again afterwards.
    EXPECT_TRUE(IsWindowEnabled(hwndFrame));
}

TEST_F(PromptDialog, EveryWayOfAnsweringGivesItsResult) {
    // An emptied field and a cancelled prompt both leave workBuffer empty, so the return value
    // alone tells them apart. Cancelling drops the default as well as anything typed.
    struct Case {
        const char* what;
        ModalAnswers::Step answer;
        bool ok;
        const char* stored;
    } cases[] = {
        {"Enter keeps the default", [](TestUser& u) { u.queue_press(VK_RETURN); }, true, "abc"},
        {"emptied field", [](TestUser& u) { u.queue_type("\b\r"); }, true, ""},
        {"Alt+O",
         [](TestUser& u) {
             u.queue_type("q");
             u.queue_press('O', MOD_ALT);
         },
         true, "q"},
        {"Escape", [](TestUser& u) { u.queue_type("q\x1b"); }, false, ""},
        {"Alt+C", [](TestUser& u) { u.queue_press('C', MOD_ALT); }, false, ""},
    };
    for (const Case& c : cases) {
        // The preceding case has overwritten the buffer, so the default is put back each time.
        std::strcpy(workBuffer, "abc");
        answers.then(c.answer);
        EXPECT_EQ(show_prompt(harness.session()), c.ok) << c.what;
        EXPECT_STREQ(workBuffer, c.stored) << c.what;
        EXPECT_EQ(dialog(), 0) << c.what;
    }
}

// The person drags the dialog by its caption: the new place is kept for the next prompt and for
// the connect-cancel dialog.
TEST_F(PromptDialog, MovedDialogOpensWhereItWasLeft) {
    POINT moved{};
    answers
        .then([](TestUser& u) {
            POINT from = corner(dialog());
            // Grabs the top row of the dialog three cells right of its corner, which lies on the
            // caption. From pixel (90, 32) that is column 13, row 2, dropped at column 23, row 6.
            int column = static_cast<int>(from.x / 9) + 3;
            int row = static_cast<int>(from.y / 16);
            u.queue_drag_cells(column, row, column + 10, row + 4);
        })
        .then([&](TestUser& u) {
            moved = corner(dialog());
            u.queue_press(VK_ESCAPE);
        });
    show_prompt(harness.session());
    // Ten columns and four rows on from (90, 32): 90 + 90 = 180 and 32 + 64 = 96.
    EXPECT_TRUE(moved == (POINT{9 * 20, 16 * 6}));
    EXPECT_TRUE(promptPlacement == moved);

    POINT reopened{};
    answers.then([&](TestUser& u) {
        reopened = corner(dialog());
        u.queue_press(VK_ESCAPE);
    });
    show_prompt(harness.session());
    EXPECT_TRUE(reopened == moved);

    Session* session = harness.session();
    session->cancelDialogProc = MakeProcInstance(&prompt_dialog_proc, hInstance);
    HWND cancel = CreateDialogParam(hInstance, "ZIRT_CANCEL", hwndFrame, session->cancelDialogProc,
                                    reinterpret_cast<LPARAM>(session));
    EXPECT_TRUE(corner(cancel) == moved);
    // The window goes before the procedure instance it calls, and the field is cleared last so
    // that the session keeps no pointer to a freed instance.
    DestroyWindow(cancel);
    FreeProcInstance(session->cancelDialogProc);
    session->cancelDialogProc = nullptr;
}

// The connect-cancel dialog: caption and place as the prompt's, but neither question nor default
// touch it, and Cancel marks the session closing while the dialog stays for its creator.
TEST_F(PromptDialog, CancelModeOnlyMarksTheSessionClosing) {
    Session* session = harness.session();
    session->cancelDialogProc = MakeProcInstance(&prompt_dialog_proc, hInstance);
    HWND cancel = CreateDialogParam(hInstance, "ZIRT_CANCEL", hwndFrame, session->cancelDialogProc,
                                    reinterpret_cast<LPARAM>(session));
    // The lookup by caption returning this very window shows that the cancel dialog carries the
    // character's name too.
    ASSERT_EQ(cancel, dialog());
    EXPECT_EQ(item_text(cancel, PROMPT_ANSWER_ID), "");
    EXPECT_TRUE(corner(cancel) == promptPlacement);
    EXPECT_EQ(session->status & STATUS_CLOSING, 0);
    harness.user().click(GetDlgItem(cancel, IDCANCEL));
    EXPECT_NE(session->status & STATUS_CLOSING, 0);
    EXPECT_TRUE(IsWindow(cancel));
    EXPECT_STREQ(workBuffer, "abc");
    DestroyWindow(cancel);
    FreeProcInstance(session->cancelDialogProc);
    session->cancelDialogProc = nullptr;
}

// The session window is closed while the prompt is open; the dialog still answers, and nothing
// reads the released record afterwards (AddressSanitizer watches).
TEST_F(PromptDialog, SessionClosedWhileThePromptIsOpen) {
    // Posted, not sent: the message waits in the queue until the prompt's own message loop
    // dispatches it, so the session closes while the dialog is open and not before.
    PostMessage(harness.window(), WM_CLOSE, 0, 0);
    answers.type("xyz\r");
    EXPECT_TRUE(show_prompt(harness.session()));
    EXPECT_FALSE(IsWindow(harness.window()));
    EXPECT_STREQ(workBuffer, "xyz");
}

}  // namespace
}  // namespace zirt::testing
