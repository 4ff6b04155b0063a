/*
 * Runs dialogs built from constant templates against simulated input and checks results, focus,
 * owner state, moves and button checks. A modal call blocks until its dialog ends, so a test first
 * queues steps in answers and then calls run_form or DialogBox; the steps run inside the dialog's
 * loop. The dialog procedures write what they see into the globals form and choices, which steps
 * and tests read, also after the window has gone. Modeless dialogs return at once and are driven
 * directly through user.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/instances.h"
#include "platform/kernel/tick_clock.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/resources.h"
#include "platform/user/timers.h"
#include "support/modal_answers.h"
#include "support/test_clock.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;
using zirt::display::MOD_SHIFT;

constexpr int NAME = 101;
constexpr int PORT = 102;
constexpr int NOTES = 103;
constexpr int HELP = 104;

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// Item order matters: it is the Tab order, and a label's mnemonic goes to the field that follows
// it. The labels have no WS_TABSTOP, so NAME is the first stop. Positions are dialog units, 4
// across and 8 down to a cell of 9 by 16 pixels: a width of 60 gives 15 columns.
constexpr DialogItemTemplate FORM_ITEMS[] = {
    {IDC_STATIC, "STATIC", "&Name:", 4, 4, 40, 8, CHILD | SS_LEFT},
    {NAME, "EDIT", "", 48, 4, 60, 8, CHILD | WS_TABSTOP | ES_AUTOHSCROLL},
    {IDC_STATIC, "STATIC", "&Port:", 4, 16, 40, 8, CHILD | SS_LEFT},
    {PORT, "EDIT", "23", 48, 16, 60, 8, CHILD | WS_TABSTOP},
    {IDOK, "BUTTON", "&OK", 8, 40, 36, 8, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, "BUTTON", "&Cancel", 52, 40, 40, 8, CHILD | WS_TABSTOP},
    {HELP, "BUTTON", "&Help", 96, 40, 32, 8, CHILD | WS_TABSTOP},
};

constexpr DialogItemTemplate NOTES_ITEMS[] = {
    {NOTES, "EDIT", "", 4, 4, 100, 24, CHILD | WS_TABSTOP | ES_MULTILINE},
    {IDOK, "BUTTON", "OK", 4, 32, 36, 8, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

// Differs from NOTES_ITEMS in ES_WANTRETURN alone, so the two show what that style does to Enter.
constexpr DialogItemTemplate LONG_NOTES_ITEMS[] = {
    {NOTES, "EDIT", "", 4, 4, 100, 24, CHILD | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN},
    {IDOK, "BUTTON", "OK", 4, 32, 36, 8, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

// These ids must stay consecutive and in this order, because choices_proc loops from MATCH_CASE to
// WRAP and uses id - MATCH_CASE as an array index.
constexpr int MATCH_CASE = 111;
constexpr int UP = 112;
constexpr int DOWN = 113;
constexpr int WRAP = 114;

// A check box, a group of two radio buttons, and a group of one.
constexpr DialogItemTemplate CHOICE_ITEMS[] = {
    {MATCH_CASE, "BUTTON", "Match &case", 4, 4, 60, 8, CHILD | WS_TABSTOP | BS_AUTOCHECKBOX},
    {UP, "BUTTON", "&Up", 4, 16, 28, 8, CHILD | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {DOWN, "BUTTON", "&Down", 36, 16, 32, 8, CHILD | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {WRAP, "BUTTON", "&Wrap", 4, 28, 32, 8, CHILD | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {IDOK, "BUTTON", "OK", 4, 40, 36, 8, CHILD | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
};

// The template itself can be found, but its item names a window class that does not exist, so
// creating the dialog fails at the item.
constexpr DialogItemTemplate BROKEN_ITEMS[] = {
    {1, "NO_SUCH_CLASS", "", 0, 0, 10, 10, CHILD},
};

constexpr DialogTemplate DIALOGS[] = {
    {"FORM", WS_POPUP | WS_CAPTION | WS_VISIBLE, "Form", 10, 10, 136, 56, FORM_ITEMS},
    {"HIDDEN_FORM", WS_POPUP | WS_CAPTION, "Form", 10, 10, 136, 56, FORM_ITEMS},
    {"NOTES", WS_POPUP | WS_CAPTION, "Notes", 10, 10, 112, 48, NOTES_ITEMS},
    {"LONG_NOTES", WS_POPUP | WS_CAPTION, "Notes", 10, 10, 112, 48, LONG_NOTES_ITEMS},
    {"BROKEN", WS_POPUP, "", 0, 0, 40, 40, BROKEN_ITEMS},
    {"CHOICES", WS_POPUP | WS_CAPTION | WS_VISIBLE, "Choices", 10, 10, 80, 56, CHOICE_ITEMS},
};

// What the form's procedure saw. OK ends with IDOK and keeps the name; Cancel ends with IDCANCEL.
struct FormLog {
    HWND dialog = 0;
    WPARAM initFocus = 0;
    LPARAM initParam = 0;
    std::vector<WPARAM> commands;
    std::vector<std::pair<int, int>> moves;
    std::string name;
    // FALSE from WM_INITDIALOG says that the procedure has set the focus itself.
    bool answerInit = true;
};
FormLog form;

BOOL form_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            form.dialog = dialog;
            form.initFocus = wParam;
            form.initParam = lParam;
            SetWindowLong(dialog, DWL_USER, lParam);
            return form.answerInit;
        case WM_MOVE:
            // LOWORD and HIWORD give unsigned values; the cast to 16 signed bits brings back
            // negative positions, so 0xFFF7 is recorded as -9 and not as 65527.
            form.moves.emplace_back(static_cast<std::int16_t>(LOWORD(lParam)),
                                    static_cast<std::int16_t>(HIWORD(lParam)));
            return FALSE;
        case WM_COMMAND:
            // Edit fields send WM_COMMAND too. Their ids are shut out along with codes other than
            // BN_CLICKED, so typing in them leaves no entry here.
            if (HIWORD(lParam) == BN_CLICKED && wParam != NAME && wParam != PORT) {
                form.commands.push_back(wParam);
            }
            if (wParam == IDOK || wParam == IDCANCEL) {
                char name[64] = {};
                // Read before EndDialog, because the fields are gone once a modal call has
                // returned. The size counts the terminating zero, so up to 63 characters are kept.
                GetDlgItemText(dialog, NAME, name, sizeof name);
                form.name = name;
                EndDialog(dialog, static_cast<int>(wParam));
            }
            return wParam == IDOK || wParam == IDCANCEL;
        default:
            return FALSE;
    }
}

// The focus starts in pane, a child of main, so tests can tell whether a closing dialog restores
// both the focused child and the active top-level window. form is global and therefore reset for
// each test.
class Dialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        form = FormLog{};
        zirt::platform::register_resource_set(zirt::platform::program_instance(),
                                              {DIALOGS, {}, {}});
        register_recorder_class();
        main = make_recorder("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 80 * 9, 24 * 16);
        // Below the dialogs, which open near the top left corner.
        pane = make_recorder("pane", WS_CHILD | WS_VISIBLE, 0, 16 * 16, 200, 64, main, 1);
        SetFocus(pane);
    }
    // The owner passed is the child pane, yet main is the window that gets disabled and enabled
    // again. Queue the answers before this call; it returns when the dialog has ended.
    int run_form(LPARAM param = 0) {
        return DialogBoxParam(zirt::platform::program_instance(), "FORM", pane, form_proc, param);
    }
    // Static, so that steps written as lambdas without captures can call it. It reads form.dialog
    // at the time of the call, which is set from WM_INITDIALOG on.
    static HWND item(int id) { return GetDlgItem(form.dialog, id); }
    static int focus_id() { return GetDlgCtrlID(GetFocus()); }

    TestUser user;
    ModalAnswers answers{user};
    HWND main = 0;
    HWND pane = 0;
};

TEST_F(Dialogs, ModalDialogEndsByOkCancelEnterEscapeAndMnemonics) {
    struct Case {
        const char* what;
        ModalAnswers::Step answer;
        int result;
    } cases[] = {
        {"OK clicked", [](TestUser& u) { u.queue_click(item(IDOK)); }, IDOK},
        {"Cancel clicked", [](TestUser& u) { u.queue_click(item(IDCANCEL)); }, IDCANCEL},
        {"Enter in a field", [](TestUser& u) { u.queue_press(VK_RETURN); }, IDOK},
        {"Escape", [](TestUser& u) { u.queue_press(VK_ESCAPE); }, IDCANCEL},
        {"Alt+O", [](TestUser& u) { u.queue_press('O', MOD_ALT); }, IDOK},
        {"Alt+C", [](TestUser& u) { u.queue_press('C', MOD_ALT); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        // Starts at true, so the test fails if the step that reads the owner's state never runs.
        bool ownerEnabled = true;
        // The typed name lands in NAME because that field has the focus when the dialog opens. The
        // lambda may hold c and ownerEnabled by reference, since run_form returns within the same
        // turn of the loop.
        answers.type("knight").then([&](TestUser& u) {
            ownerEnabled = IsWindowEnabled(main);
            c.answer(u);
        });
        EXPECT_EQ(run_form(), c.result) << c.what;
        EXPECT_EQ(form.name, "knight") << c.what;
        EXPECT_FALSE(ownerEnabled) << c.what;
        EXPECT_TRUE(IsWindowEnabled(main)) << c.what;
        EXPECT_FALSE(IsWindow(form.dialog)) << c.what;
        EXPECT_EQ(GetFocus(), pane) << c.what;
        EXPECT_EQ(GetActiveWindow(), main) << c.what;
    }
}

TEST_F(Dialogs, InitDialogGetsTheParameterAndTheFocusGoesToTheFirstTabStop) {
    int focused = 0;
    int offered = 0;
    answers.then([&](TestUser& u) {
        focused = focus_id();
        // Translated to an id here, while the control still exists; after run_form the handle
        // would name no window.
        offered = GetDlgCtrlID(static_cast<HWND>(form.initFocus));
        EXPECT_EQ(GetWindowLong(form.dialog, DWL_USER), 4711);
        u.queue_press(VK_ESCAPE);
    });
    run_form(4711);
    EXPECT_EQ(form.initParam, 4711);
    EXPECT_EQ(offered, NAME);
    EXPECT_EQ(focused, NAME);
}

TEST_F(Dialogs, TabAndShiftTabWalkTheTabStopsAndSelectAFieldsText) {
    std::vector<int> seen;
    auto note_then = [&seen](int key, std::uint8_t modifiers = 0) {
        // key and modifiers are copied because the step runs after note_then has returned; seen
        // outlives the dialog and is held by reference. The focus is noted before the key goes
        // out, so each entry shows where the previous key led.
        return [&seen, key, modifiers](TestUser& u) {
            seen.push_back(focus_id());
            u.queue_press(key, modifiers);
        };
    };
    answers.then(note_then(VK_TAB))
        .type("80")  // replaces the selected "23"
        .then(note_then(VK_TAB))
        .then(note_then(VK_TAB))
        .then(note_then(VK_TAB))
        .then(note_then(VK_TAB))
        .then(note_then(VK_TAB, MOD_SHIFT))
        .then(note_then(VK_TAB, MOD_SHIFT))
        .then([&](TestUser& u) {
            seen.push_back(focus_id());
            char port[8] = {};
            GetDlgItemText(form.dialog, PORT, port, sizeof port);
            EXPECT_STREQ(port, "80");
            u.queue_press(VK_ESCAPE);
        });
    run_form();
    // Five Tabs go from NAME through PORT, OK, Cancel and Help and wrap to NAME; two Shift+Tabs
    // wrap back to Help and then Cancel.
    EXPECT_EQ(seen, (std::vector<int>{NAME, PORT, IDOK, IDCANCEL, HELP, NAME, HELP, IDCANCEL}));
}

// A label's letter moves to the field after it; a button's letter presses it, from any control,
// with Alt or, when the focused control takes no characters, alone.
TEST_F(Dialogs, MnemonicsMoveToFieldsAndPressButtons) {
    std::vector<int> seen;
    auto note_then = [&seen](ModalAnswers::Step action) {
        return [&seen, action](TestUser& u) {
            seen.push_back(focus_id());
            action(u);
        };
    };
    answers.press('P', MOD_ALT)
        .then(note_then([](TestUser& u) { u.queue_press('N', MOD_ALT); }))
        .then(note_then([](TestUser& u) {
            // Two Tabs go from NAME past PORT to OK. The next step needs a button in focus, as a
            // plain letter in a field would be typed as text.
            u.queue_press(VK_TAB);
            u.queue_press(VK_TAB);
        }))
        .then(note_then([](TestUser& u) { u.queue_type("p"); }))  // a plain letter on a button
        .then(note_then([](TestUser& u) { u.queue_press('H', MOD_ALT); }))
        .then([&](TestUser& u) {
            // Checked before Alt+C, which would add IDCANCEL to the list.
            EXPECT_EQ(form.commands, std::vector<WPARAM>{HELP});
            u.queue_press('C', MOD_ALT);
        });
    EXPECT_EQ(run_form(), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<int>{PORT, NAME, IDOK, PORT}));
}

// Enter presses the focused push button, not the default one.
TEST_F(Dialogs, EnterOnAButtonPressesThatButton) {
    // Three Tabs lead from NAME over PORT and OK to Cancel. The default button is OK, so a result
    // of IDCANCEL shows that the focused one was pressed.
    answers.press(VK_TAB).press(VK_TAB).press(VK_TAB).press(VK_RETURN);
    EXPECT_EQ(run_form(), IDCANCEL);
}

TEST_F(Dialogs, InitDialogAnsweringFalseKeepsTheFocusItSet) {
    form.answerInit = false;
    struct Setter {
        static BOOL proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_INITDIALOG) {
                // Must come before form_proc answers FALSE; with TRUE the focus would go to NAME,
                // the first tab stop.
                SetFocus(GetDlgItem(dialog, PORT));
            }
            return form_proc(dialog, message, wParam, lParam);
        }
    };
    int focused = 0;
    answers.then([&](TestUser& u) {
        focused = focus_id();
        u.queue_press(VK_ESCAPE);
    });
    DialogBoxParam(zirt::platform::program_instance(), "FORM", main, Setter::proc, 0);
    EXPECT_EQ(focused, PORT);
}

TEST_F(Dialogs, ADialogThatCannotBeMadeReturnsMinusOneAndLeavesTheOwnerAlone) {
    // One name has no template; the other has one, but its item cannot be created. Either way main
    // must not stay disabled, or the program could take no more input.
    for (const char* name : {"NO_SUCH_DIALOG", "BROKEN"}) {
        EXPECT_EQ(DialogBoxParam(zirt::platform::program_instance(), name, main, form_proc, 0), -1)
            << name;
        EXPECT_TRUE(IsWindowEnabled(main)) << name;
        EXPECT_EQ(GetFocus(), pane) << name;
    }
    EXPECT_EQ(DialogBoxParam(0, "FORM", main, form_proc, 0), -1);  // not the program's module
}

TEST_F(Dialogs, EndDialogDuringInitDialogEndsAtOnce) {
    struct Quick {
        static BOOL proc(HWND dialog, UINT message, WPARAM, LPARAM) {
            if (message == WM_INITDIALOG) {
                // No answers are queued here, so the result 42 has to come from this call alone,
                // without input to the dialog's loop.
                EndDialog(dialog, 42);
            }
            return FALSE;
        }
    };
    EXPECT_EQ(DialogBoxParam(zirt::platform::program_instance(), "FORM", main, Quick::proc, 0), 42);
    EXPECT_TRUE(IsWindowEnabled(main));
}

// The owner's destruction takes its dialog along; the loop notices and the caller gets -1.
TEST_F(Dialogs, OwnerDestroyedWhileTheDialogRuns) {
    SetTimer(main, 1, 100, [](HWND hwnd, UINT, UINT, DWORD) { DestroyWindow(hwnd); });
    answers.then([](TestUser& u) {
        // Makes the timer on main fall due while the dialog runs. The Shift press is input that
        // gives no command, so it is not what ends the dialog.
        advance_clock(100);
        u.queue_press(VK_SHIFT);
    });
    EXPECT_EQ(run_form(), -1);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(IsWindow(form.dialog));
}

// The dialog asks with a message box of its own; while the box is open the dialog's owner goes,
// taking the dialog and the box along. The procedure's code after the box, still on the stack,
// ends a dialog that is gone; nothing touches freed memory.
TEST_F(Dialogs, OwnerDestroyedWhileTheDialogsOwnMessageBoxIsOpen) {
    // Static because the procedure of a local struct cannot use the test's ordinary variables.
    // Both are set to values other than the expected 0 and FALSE, so a procedure that never got
    // past the box would be caught.
    static int boxAnswer = -1;
    static BOOL ended = TRUE;
    boxAnswer = -1;
    ended = TRUE;
    struct Asking {
        static BOOL proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_COMMAND && wParam == HELP) {
                // Runs a message loop of its own inside this call. By the time it returns, the
                // timer has destroyed main, and with it the dialog this procedure belongs to.
                boxAnswer = MessageBox(dialog, "Really?", "Help", MB_YESNO);
                ended = EndDialog(dialog, IDOK);
                return TRUE;
            }
            return form_proc(dialog, message, wParam, lParam);
        }
    };
    SetTimer(main, 1, 100, [](HWND hwnd, UINT, UINT, DWORD) { DestroyWindow(hwnd); });
    answers.press('H', MOD_ALT).then([](TestUser& u) {
        advance_clock(100);
        u.queue_press(VK_SHIFT);
    });
    EXPECT_EQ(DialogBoxParam(zirt::platform::program_instance(), "FORM", pane, Asking::proc, 0),
              -1);
    EXPECT_EQ(boxAnswer, 0);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(FindWindow("#32770", nullptr), 0);
}

TEST_F(Dialogs, MultiLineFieldKeepsEnterUnlessItWantsReturn) {
    // Without ES_WANTRETURN, Enter in the field presses the default button and ends the dialog.
    answers.type("ab").press(VK_RETURN);
    EXPECT_EQ(DialogBox(zirt::platform::program_instance(), "NOTES", main, form_proc), IDOK);

    std::string notes;
    answers.type("ab")
        .press(VK_RETURN)
        .type("cd")
        .then([&](TestUser& u) {
            char text[32] = {};
            GetDlgItemText(form.dialog, NOTES, text, sizeof text);
            notes = text;
            // Tab leaves the field even though it is multi-line, so that the next Enter reaches
            // the OK button and is not added to the text.
            u.queue_press(VK_TAB);
        })
        .press(VK_RETURN);
    EXPECT_EQ(DialogBox(zirt::platform::program_instance(), "LONG_NOTES", main, form_proc), IDOK);
    EXPECT_EQ(notes, "ab\r\ncd");
}

TEST_F(Dialogs, DialogMovesByCaptionDragAndByAltSpaceWithWmMove) {
    RECT before{};
    RECT dragged{};
    RECT keyed{};
    RECT escaped{};
    answers
        .then([&](TestUser& u) {
            GetWindowRect(form.dialog, &before);
            // Picks a cell on the caption, four columns in from the left edge. Adding 8 before
            // dividing by 16 rounds to the nearest row: a top of 24 gives row 2.
            int column = static_cast<int>(before.left / 9) + 4;
            int row = static_cast<int>((before.top + 8) / 16);
            u.queue_drag_cells(column, row, column + 5, row + 2);
        })
        .then([&](TestUser& u) {
            GetWindowRect(form.dialog, &dragged);
            // Alt+Space starts a move by keyboard and arrows shift the dialog a cell at a time:
            // two to the right and one up make +18 and -16 pixels, and Enter keeps the place.
            u.queue_press(VK_SPACE, MOD_ALT);
            u.queue_press(VK_RIGHT);
            u.queue_press(VK_RIGHT);
            u.queue_press(VK_UP);
            u.queue_press(VK_RETURN);
        })
        .then([&](TestUser& u) {
            GetWindowRect(form.dialog, &keyed);
            u.queue_press(VK_SPACE, MOD_ALT);
            u.queue_press(VK_LEFT);
            // Escape gives up this move, so the position must equal the one before Alt+Space. The
            // dialog itself stays open.
            u.queue_press(VK_ESCAPE);
        })
        .then([&](TestUser& u) {
            GetWindowRect(form.dialog, &escaped);
            u.queue_press(VK_RETURN);
        });
    size_t movesBefore = form.moves.size();
    EXPECT_EQ(run_form(), IDOK);  // the Enter that ends a move does not reach the dialog
    EXPECT_EQ(dragged.left - before.left, 5 * 9);
    EXPECT_EQ(dragged.top - before.top, 2 * 16);
    EXPECT_EQ(keyed.left - dragged.left, 2 * 9);
    EXPECT_EQ(keyed.top - dragged.top, -16);
    EXPECT_EQ(escaped.left, keyed.left);
    EXPECT_EQ(escaped.top, keyed.top);
    // back() on an empty vector is undefined, so stop here if no move was recorded.
    ASSERT_GT(form.moves.size(), movesBefore);
    // WM_MOVE carries the client corner: one cell inside the frame.
    EXPECT_EQ(form.moves.back(), std::make_pair(static_cast<int>(escaped.left) + 9,
                                                static_cast<int>(escaped.top) + 16));
}

// A modeless dialog lives beside the program: other windows keep their input and timers, and
// the dialog's controls reach its procedure.
TEST_F(Dialogs, ModelessDialogNextToARunningProgram) {
    // A timer callback is a plain function pointer and cannot capture, hence the static, set to 0
    // again for repeated runs.
    static int ticks = 0;
    ticks = 0;
    SetTimer(main, 7, 50, [](HWND, UINT, UINT, DWORD) { ++ticks; });
    HWND dialog = CreateDialogParam(zirt::platform::program_instance(), "FORM", pane, form_proc, 5);
    ASSERT_NE(dialog, 0);
    EXPECT_TRUE(IsWindowEnabled(main));
    // The owner given was pane, a child window; its top-level window becomes the dialog's parent.
    EXPECT_EQ(GetParent(dialog), main);
    EXPECT_EQ(focus_id(), NAME);
    user.type("mage");
    advance_clock(50);
    user.run_until_idle();
    EXPECT_EQ(ticks, 1);
    size_t mark = message_log().size();
    user.click(pane);
    user.type("x");
    EXPECT_NE(log_since(mark).find("pane:CHAR"), std::string::npos);
    user.click(item(IDOK));
    EXPECT_EQ(form.name, "mage");
    EXPECT_TRUE(IsWindow(dialog));  // EndDialog does not destroy a modeless dialog
    EXPECT_TRUE(DestroyWindow(dialog));
    EXPECT_FALSE(IsWindow(item(NAME)));
}

TEST_F(Dialogs, HiddenModelessDialogStaysHiddenUntilShown) {
    HWND dialog = CreateDialog(zirt::platform::program_instance(), "HIDDEN_FORM", main, form_proc);
    ASSERT_NE(dialog, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    ShowWindow(dialog, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(dialog));
}

// What the choices dialog's buttons held when OK ended it, and the clicks it was told of.
struct Choices {
    HWND dialog = 0;
    UINT checked[4] = {};
    std::vector<WPARAM> clicks;
};
Choices choices;

BOOL choices_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            choices.dialog = dialog;
            // Checks DOWN and clears UP, the range from UP to DOWN being one group. WRAP is a
            // group of its own.
            CheckRadioButton(dialog, UP, DOWN, DOWN);
            CheckDlgButton(dialog, WRAP, 1);
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(lParam) == BN_CLICKED && wParam != IDOK) {
                choices.clicks.push_back(wParam);
            }
            if (wParam == IDOK) {
                for (int id = MATCH_CASE; id <= WRAP; ++id) {
                    choices.checked[id - MATCH_CASE] = IsDlgButtonChecked(dialog, id);
                }
                EndDialog(dialog, IDOK);
            }
            return wParam == IDOK;
        default:
            return FALSE;
    }
}

TEST_F(Dialogs, CheckBoxesAndRadioButtonsChangeTheirOwnCheck) {
    struct Case {
        const char* what;
        std::vector<ModalAnswers::Step> steps;
        std::vector<UINT> checked;  // match case, up, down, wrap
        std::vector<WPARAM> clicks;
    } cases[] = {
        {"untouched", {}, {0, 0, 1, 1}, {}},
        {"Space on the focused check box",
         {[](TestUser& u) { u.queue_press(VK_SPACE); }},
         {1, 0, 1, 1},
         {MATCH_CASE}},
        {"Alt+C twice",
         {[](TestUser& u) { u.queue_press('C', MOD_ALT); },
          [](TestUser& u) { u.queue_press('C', MOD_ALT); }},
         {0, 0, 1, 1},
         {MATCH_CASE, MATCH_CASE}},
        {"a click on Up clears Down, not the other group's button",
         {[](TestUser& u) { u.queue_click(GetDlgItem(choices.dialog, UP)); }},
         {0, 1, 0, 1},
         {UP}},
        {"Alt+U, then Alt+D",
         {[](TestUser& u) { u.queue_press('U', MOD_ALT); },
          [](TestUser& u) { u.queue_press('D', MOD_ALT); }},
         {0, 0, 1, 1},
         {UP, DOWN}},
        {"a checked radio button clicked again stays checked",
         {[](TestUser& u) { u.queue_press('W', MOD_ALT); }},
         {0, 0, 1, 1},
         {WRAP}},
    };
    for (const Case& c : cases) {
        choices = Choices{};
        for (const ModalAnswers::Step& step : c.steps) {
            answers.then(step);
        }
        // Enter on a check box or radio button presses the default button OK, so the same ending
        // serves all the cases, and choices_proc leaves IDOK out of the clicks.
        answers.press(VK_RETURN);
        EXPECT_EQ(DialogBox(zirt::platform::program_instance(), "CHOICES", pane, choices_proc),
                  IDOK)
            << c.what;
        EXPECT_EQ(std::vector<UINT>(std::begin(choices.checked), std::end(choices.checked)),
                  c.checked)
            << c.what;
        EXPECT_EQ(choices.clicks, c.clicks) << c.what;
    }
}

TEST_F(Dialogs, CheckBoxesAndRadioButtonsShowTheirCheck) {
    std::string screen;
    answers.then([&](TestUser& u) {
        CheckDlgButton(choices.dialog, MATCH_CASE, 1);
        // Lets the repaint caused by the new check happen before the screen is copied; the copy
        // must be taken before Enter closes the dialog.
        u.run_until_idle();
        screen = u.screen();
        u.queue_press(VK_RETURN);
    });
    DialogBox(zirt::platform::program_instance(), "CHOICES", pane, choices_proc);
    EXPECT_NE(screen.find("[x] Match case"), std::string::npos) << screen;
    EXPECT_NE(screen.find("( ) Up"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(*) Down"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(*) Wrap"), std::string::npos) << screen;
}

TEST_F(Dialogs, ItemTextAndMessages) {
    HWND dialog = CreateDialog(zirt::platform::program_instance(), "FORM", main, form_proc);
    SetDlgItemText(dialog, NAME, "cleric");
    // Room for three characters and the terminating zero, so "cleric" is cut to "cle" and the
    // count returned is 3.
    char text[4] = {};
    EXPECT_EQ(GetDlgItemText(dialog, NAME, text, sizeof text), 3);
    EXPECT_STREQ(text, "cle");
    // 999 is no item of the form; the old text in the buffer must be replaced by an empty string.
    EXPECT_EQ(GetDlgItemText(dialog, 999, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(SendDlgItemMessage(dialog, NAME, WM_GETTEXTLENGTH, 0, 0), 6);
    // Left and right scale by 9 / 4, top and bottom by 16 / 8: 8 * 9 / 4 = 18 and 16 * 16 / 8 =
    // 32.
    RECT units{4, 8, 8, 16};
    MapDialogRect(dialog, &units);
    EXPECT_EQ(units.left, 9);
    EXPECT_EQ(units.top, 16);
    EXPECT_EQ(units.right, 18);
    EXPECT_EQ(units.bottom, 32);
}

}  // namespace
}  // namespace zirt::testing
