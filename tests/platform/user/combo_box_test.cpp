/*
 * Drives a combo box inside a dialog with key presses, clicks and messages, then checks its
 * selection, text, notifications and drawn rows. pick_proc() fills the list when the dialog starts
 * and adds each notification code to the shared notes. Most tests go through open_modeless(),
 * which sets the dialog and combo handles that the other helpers use. The last test runs the
 * dialog modally instead, with its keys supplied by the queued answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/instances.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/resources.h"
#include "platform/user/test_seams.h"
#include "support/modal_answers.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;

constexpr int CHARACTER = 110;
constexpr int BELOW = 120;
constexpr int LIST_ID = 1000;  // the dropped list, a child of the dialog while it is open
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// The combo box is given 6 rows for itself and its list: the field, the list's frame and three
// entries.
constexpr DialogItemTemplate PICK_ITEMS[] = {
    {IDC_STATIC, "STATIC", "&Character:", 4, 4, 60, 8, CHILD},
    {CHARACTER, "COMBOBOX", "", 4, 12, 80, 48, CHILD | WS_TABSTOP | CBS_DROPDOWN},
    {BELOW, "EDIT", "below", 4, 24, 80, 8, CHILD | WS_TABSTOP},
    {IDOK, "BUTTON", "OK", 92, 12, 24, 8, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, "BUTTON", "Cancel", 92, 24, 24, 8, CHILD | WS_TABSTOP},
};

// A cell is 4 units wide and 8 high, so 120 by 64 gives 30 columns by 8 rows inside the frame.
// DS_ABSALIGN places the dialog relative to the screen, which lets tests compare whole screen
// rows.
constexpr DialogTemplate DIALOGS[] = {
    {"PICK", WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_ABSALIGN, "Pick", 4, 8, 120, 64, PICK_ITEMS},
};

// The combo box's notifications, and the dialog's end.
std::vector<WORD> notes;

BOOL pick_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The box has no sort style, so entries keep this order: alpha is 0, beta 1, gamma 2 and
        // delta 3. The tests rely on these indexes.
        for (const char* name : {"alpha", "beta", "gamma", "delta"}) {
            SendDlgItemMessage(dialog, CHARACTER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        // TRUE leaves the focus to the dialog, which gives it to the first tab stop, the combo
        // box.
        return TRUE;
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    if (wParam == CHARACTER) {
        // WM_COMMAND carries the control's id in wParam and the notification code in the high word
        // of lParam.
        notes.push_back(HIWORD(lParam));
    } else if (wParam == IDOK || wParam == IDCANCEL) {
        // The button's id becomes the result of DialogBox().
        EndDialog(dialog, static_cast<int>(wParam));
    }
    return TRUE;
}

class ComboBoxes : public ::testing::Test {
  public:
    void SetUp() override {
        // The vector is global, so it would otherwise keep the codes of the test before.
        notes.clear();
        zirt::platform::register_resource_set(zirt::platform::program_instance(),
                                              {DIALOGS, {}, {}});
    }
    HWND open_modeless() {
        dialog = CreateDialog(zirt::platform::program_instance(), "PICK", 0, pick_proc);
        combo = GetDlgItem(dialog, CHARACTER);
        // Cleared again after creation, so that a test counts only the notifications it causes
        // itself.
        notes.clear();
        return dialog;
    }
    static std::string text_of(HWND hwnd) {
        char text[64] = {};
        GetWindowText(hwnd, text, sizeof text);
        return text;
    }
    bool dropped() const { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != FALSE; }
    // The arrow at the right end of the field, and entry i of the open list, as screen cells.
    std::pair<int, int> arrow_cell() const {
        RECT rect{};
        GetWindowRect(combo, &rect);
        // Adding half a cell before dividing rounds to the nearest cell boundary. The right edge
        // is exclusive, hence the 1 taken off: an edge at pixel 198 gives 202 / 9 = 22, so the
        // arrow is in column 21.
        return {static_cast<int>((rect.right + 4) / 9) - 1, static_cast<int>((rect.top + 8) / 16)};
    }
    std::pair<int, int> entry_cell(int index) const {
        // The list window has this id only while it is open, so the list must be dropped before
        // this is called. Entries are 16 pixels high, which puts entry 2 at 32 in the list's
        // client area, inside its frame.
        POINT point{0, index * 16};
        ClientToScreen(GetDlgItem(dialog, LIST_ID), &point);
        // Edges inside a cell are drawn at the nearest cell boundary.
        return {static_cast<int>((point.x + 4) / 9), static_cast<int>((point.y + 8) / 16)};
    }
    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(combo, message, wParam, lParam);
    }

    TestUser user;
    // Built from user, so it has to be declared after it.
    ModalAnswers answers{user};
    HWND dialog = 0;
    HWND combo = 0;
};

TEST_F(ComboBoxes, ListOpensAndClosesByAltDownF4AndTheArrow) {
    open_modeless();
    EXPECT_EQ(GetFocus(), GetWindow(combo, GW_CHILD));  // the field inside takes the focus
    user.press(VK_DOWN, MOD_ALT);
    EXPECT_TRUE(dropped());
    user.press(VK_F4);
    EXPECT_FALSE(dropped());
    user.press(VK_F4);
    EXPECT_TRUE(dropped());
    user.press(VK_UP, MOD_ALT);
    EXPECT_FALSE(dropped());
    auto [column, row] = arrow_cell();
    user.click_cell(column, row);
    EXPECT_TRUE(dropped());
    user.click_cell(column, row);  // a press outside the open list closes it
    EXPECT_FALSE(dropped());
    // Opening and closing the list without a choice tells the parent nothing.
    EXPECT_TRUE(notes.empty());
}

// Open, the list lies over the field below the combo box and shows as many entries as fit.
TEST_F(ComboBoxes, DroppedListIsDrawnOverTheWindowsBelow) {
    open_modeless();
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    // The arrow is in the field's row, so the rows below are counted from here.
    int fieldRow = arrow_cell().second;
    // The dialog takes 32 cells and its shadow one, which leaves 47 blanks of the 80 columns.
    std::string rest = "░" + std::string(47, ' ');  // the dialog's shadow, then the screen
    EXPECT_EQ(user.screen_row(fieldRow + 1), "║ below                 [Canc] ║" + rest);
    user.press(VK_F4);
    EXPECT_EQ(user.screen_row(fieldRow), "║ beta               ▼  [>OK<] ║" + rest);
    // The list's frame now covers the edit field seen in this row before. With its three entries
    // it fills rows 1 to 5 below the field, and "delta" is left for scrolling.
    EXPECT_EQ(user.screen_row(fieldRow + 1), "║ ┌──────────────────┐  [Canc] ║" + rest);
    EXPECT_EQ(user.screen_row(fieldRow + 2), "║ │alpha             █         ║" + rest);
    EXPECT_EQ(user.screen_row(fieldRow + 3), "║ │beta              █         ║" + rest);
    EXPECT_EQ(user.screen_row(fieldRow + 4), "║ │gamma             │         ║" + rest);
    EXPECT_EQ(user.screen_row(fieldRow + 5), "║ └──────────────────┘         ║" + rest);
    // The chosen entry is highlighted.
    const zirt::display::CellGrid& grid = zirt::platform::draw_screen_now();
    // Column 4 lies within the entry's text, past the dialog's border, a blank and the list's
    // frame. Entry 1 is in the third row below the field, as the frame's top edge takes the first.
    EXPECT_TRUE(grid.at(4, fieldRow + 3).style.attributes & zirt::display::ATTR_REVERSE);
    EXPECT_FALSE(grid.at(4, fieldRow + 2).style.attributes & zirt::display::ATTR_REVERSE);
}

// Every way of choosing puts the entry into the field, all of it selected, and tells the parent
// with CBN_SELCHANGE; the list is closed afterwards.
TEST_F(ComboBoxes, ChoosingAnEntrySetsTheTextAndSendsSelChange) {
    // The last two members are the index chosen at the end and the number of CBN_SELCHANGE codes
    // expected on the way.
    struct Case {
        const char* what;
        void (*act)(ComboBoxes&);
        int selection;
        size_t changes;
    } cases[] = {
        {"Down, list closed", [](ComboBoxes& t) { t.user.press(VK_DOWN); }, 0, 1},
        {"Down twice, then Up",
         [](ComboBoxes& t) {
             // With the list closed every move counts as a choice: none to 0, to 1 and back to 0
             // makes three changes.
             t.user.press(VK_DOWN);
             t.user.press(VK_DOWN);
             t.user.press(VK_UP);
         },
         0, 3},
        {"open, Down, Down, Enter",
         [](ComboBoxes& t) {
             // Moving in the open list already reports each change, none to 0 and 0 to 1. Enter
             // only closes the list and adds no third.
             t.user.press(VK_F4);
             t.user.press(VK_DOWN);
             t.user.press(VK_DOWN);
             t.user.press(VK_RETURN);
         },
         1, 2},
        {"click an entry",
         [](ComboBoxes& t) {
             t.user.press(VK_F4);
             // The cell can only be worked out after F4 has opened the list.
             auto [column, row] = t.entry_cell(2);
             t.user.click_cell(column, row);
         },
         2, 1},
        {"Up at the first entry changes nothing",
         [](ComboBoxes& t) {
             // The first Down picks entry 0 and sends the one change; Up then has nowhere to go
             // and sends none.
             t.user.press(VK_DOWN);
             t.user.press(VK_UP);
         },
         0, 1},
    };
    const char* names[] = {"alpha", "beta", "gamma", "delta"};
    for (const Case& c : cases) {
        // A new dialog for each case starts with no selection and no notes.
        open_modeless();
        c.act(*this);
        EXPECT_EQ(send(CB_GETCURSEL), c.selection) << c.what;
        EXPECT_EQ(text_of(combo), names[c.selection]) << c.what;
        std::string name = names[c.selection];
        // The start is in the low word and the end in the high word, so for "beta" the result is 0
        // and 4.
        EXPECT_EQ(send(CB_GETEDITSEL), MAKELONG(0, static_cast<WORD>(name.size()))) << c.what;
        // Comparing the whole vector also rules out other codes, such as CBN_EDITCHANGE for the
        // text the choice puts in.
        EXPECT_EQ(notes, std::vector<WORD>(c.changes, CBN_SELCHANGE)) << c.what;
        EXPECT_FALSE(dropped()) << c.what;
        DestroyWindow(dialog);
    }
}

TEST_F(ComboBoxes, TypingSendsEditChangeAndSettingTheSelectionSendsNothing) {
    open_modeless();
    user.type("orc");
    // One notification for each of the three keys typed.
    EXPECT_EQ(notes, std::vector<WORD>(3, CBN_EDITCHANGE));
    EXPECT_EQ(text_of(combo), "orc");
    // Typed text does not select an entry, and "orc" is not in the list.
    EXPECT_EQ(send(CB_GETCURSEL), CB_ERR);
    notes.clear();
    EXPECT_EQ(send(CB_SETCURSEL, 2), 2);
    EXPECT_EQ(text_of(combo), "gamma");
    SetWindowText(combo, "troll");
    EXPECT_EQ(text_of(combo), "troll");
    // An index of -1 removes the selection and empties the field. It returns CB_ERR although it
    // did its work.
    EXPECT_EQ(send(CB_SETCURSEL, static_cast<WPARAM>(-1)), CB_ERR);
    EXPECT_EQ(text_of(combo), "");
    EXPECT_TRUE(notes.empty());
}

TEST_F(ComboBoxes, ListMessages) {
    open_modeless();
    char text[16] = {};
    EXPECT_EQ(send(CB_GETCOUNT), 4);
    // The result is the index of the new entry, 4 after the four that were there.
    EXPECT_EQ(send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("epsilon")), 4);
    EXPECT_EQ(send(CB_GETLBTEXTLEN, 4), 7);
    // The result is the length without the NUL.
    EXPECT_EQ(send(CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 4);
    EXPECT_STREQ(text, "beta");
    // Five entries end at index 4, so 5 is the first one out of range.
    EXPECT_EQ(send(CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(text)), CB_ERR);
    EXPECT_EQ(send(CB_GETLBTEXTLEN, 9), CB_ERR);
    // The search starts after the index given, so -1 begins at the first entry. Case is ignored.
    EXPECT_EQ(send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("GAMMA")),
              2);
    EXPECT_EQ(send(CB_FINDSTRINGEXACT, 2, reinterpret_cast<LPARAM>("alpha")), 0);  // wraps
    // The whole entry must match; "gam" is only the start of "gamma".
    EXPECT_EQ(send(CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("gam")), CB_ERR);
    SetWindowText(combo, "knight");
    EXPECT_TRUE(send(CB_SETEDITSEL, 0, MAKELPARAM(1, 3)));
    EXPECT_EQ(send(CB_GETEDITSEL), MAKELONG(1, 3));
    EXPECT_EQ(send(CB_RESETCONTENT), CB_OKAY);
    EXPECT_EQ(send(CB_GETCOUNT), 0);
    EXPECT_EQ(send(CB_GETCURSEL), CB_ERR);
    // Emptying the list drops the entries and the selection but leaves the field's text.
    EXPECT_EQ(text_of(combo), "knight");
}

// In a modal dialog the open list keeps Enter and Escape for itself; closed, they reach the
// dialog. Tab away closes the list.
TEST_F(ComboBoxes, OpenListTakesEnterAndEscapeFromTheDialog) {
    std::vector<bool> open;
    auto note = [&](TestUser& u, int key) {
        // The state is noted before the key is queued, so each value shows what the previous key
        // did. The dialog is looked up by class and title because DialogBox() returns no handle
        // while it runs.
        open.push_back(SendDlgItemMessage(FindWindow("#32770", "Pick"), CHARACTER,
                                          CB_GETDROPPEDSTATE, 0, 0) != FALSE);
        u.queue_press(key);
    };
    answers.press(VK_F4)
        .then([&](TestUser& u) { note(u, VK_RETURN); })
        .then([&](TestUser& u) { note(u, VK_F4); })
        .then([&](TestUser& u) { note(u, VK_ESCAPE); })
        .then([&](TestUser& u) { note(u, VK_F4); })
        .then([&](TestUser& u) { note(u, VK_TAB); })
        .then([&](TestUser& u) { note(u, VK_ESCAPE); });
    // Enter and the first Escape only close the list, or the dialog would end early and the later
    // states would be absent. The last Escape finds the list closed by Tab and gives IDCANCEL.
    EXPECT_EQ(DialogBox(zirt::platform::program_instance(), "PICK", 0, pick_proc), IDCANCEL);
    EXPECT_EQ(open, (std::vector<bool>{true, false, true, false, true, false}));
}

}  // namespace
}  // namespace zirt::testing
