/*
 * Works a list box by keys, mouse and messages, and checks its selection, the part of the list on
 * screen and what it tells its parent. A hook on the parent collects the notification codes in a
 * global list, which the fixture clears once the list box is filled and focused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/instances.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

std::vector<WORD> notes;

bool record_notes(HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
    if (message == WM_COMMAND) {
        // The notification code is in the high word of lParam here, not in wParam.
        notes.push_back(HIWORD(lParam));
    }
    return false;
}

// Ten entries in a list with a frame and four rows inside, at cell (1, 1) of its window.
class ListBoxes : public ::testing::Test {
  protected:
    void SetUp() override {
        notes.clear();
        register_recorder_class();
        set_next_recorder_hook(record_notes);
        top = make_recorder("Files", WS_POPUP | WS_VISIBLE, 0, 0, 30 * 9, 10 * 16);
        list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 9, 16,
                            20 * 9, 6 * 16, top, static_cast<HMENU>(5),
                            zirt::platform::program_instance(), nullptr);
        for (int i = 0; i < 10; ++i) {
            std::string entry = "entry" + std::to_string(i);
            // The string dies at the end of each round, so the list must keep its own copy of the
            // text.
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
        }
        SetFocus(list);
        notes.clear();
    }
    int selection() { return static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)); }

    TestUser user;
    HWND top = 0;
    HWND list = 0;
};

TEST_F(ListBoxes, KeysMoveTheSelectionAndTheViewFollows) {
    // Four rows are visible. A page key moves by three, so one entry stays in view: from 0 to 3
    // the view need not scroll, from 3 to 6 it starts at entry3. VK_END shows 6 to 9.
    struct Case {
        int key;
        int selection;
        const char* firstShown;
    } cases[] = {
        {VK_DOWN, 0, "entry0"}, {VK_END, 9, "entry6"},  {VK_HOME, 0, "entry0"},
        {VK_NEXT, 3, "entry0"}, {VK_NEXT, 6, "entry3"}, {VK_PRIOR, 3, "entry3"},
        {VK_UP, 2, "entry2"},   {VK_HOME, 0, "entry0"}, {VK_UP, 0, "entry0"},
    };
    size_t changes = 0;
    int previous = -1;
    for (const Case& c : cases) {
        user.press(c.key);
        // Starting from -1, no selection, it counts real changes only: the last VK_UP at entry 0
        // must not notify.
        changes += c.selection != previous ? 1 : 0;
        previous = c.selection;
        EXPECT_EQ(selection(), c.selection) << c.key;
        // The list's first row: a blank, the frame (three bytes), then the first entry shown.
        EXPECT_EQ(user.screen_row(2).find(c.firstShown), 4u) << c.key;
        EXPECT_EQ(notes, std::vector<WORD>(changes, LBN_SELCHANGE)) << c.key;
    }
}

TEST_F(ListBoxes, ClickSelectsAndDoubleClickTellsTheParent) {
    // The list begins at row 1 with its frame, so row 2 is entry 0 and row 3 is entry 1.
    user.click_cell(3, 3);  // the list's second row inside its frame
    EXPECT_EQ(selection(), 1);
    user.click_cell(3, 3);  // the second press within the double-click time
    EXPECT_EQ(notes, (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
    user.click_cell(3, 9);  // below the list: nothing
    EXPECT_EQ(selection(), 1);
    notes.clear();
    // Selecting by message returns the index but sends the parent no notification, unlike a click.
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 4, 0), 4);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 40, 0), LB_ERR);
    EXPECT_TRUE(notes.empty());
    char text[16] = {};
    // The result is the text's length without the terminator. Valid indexes end at 9, so 10 gives
    // LB_ERR below.
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 7, reinterpret_cast<LPARAM>(text)), 6);
    EXPECT_STREQ(text, "entry7");
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 10, 0), LB_ERR);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(selection(), LB_ERR);
}

}  // namespace
}  // namespace zirt::testing
