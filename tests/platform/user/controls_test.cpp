/*
 * Checks how push buttons and labels act and draw inside a parent window: mouse clicks and the
 * space key must reach the parent as WM_COMMAND, and the screen rows must show the frame, the
 * captions and the default mark. The fixture's parent has a hook that copies each WM_COMMAND into
 * a shared vector. Tests put children on that parent, drive them through TestUser, then read the
 * vector or the drawn cells. SetUp empties the vector and sets the hook before it creates the
 * parent, so each test starts with no commands.
 */
#include <gtest/gtest.h>

#include "platform/kernel/instances.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/test_seams.h"
#include "platform/user/windows.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

std::vector<std::pair<WPARAM, WORD>> commands;

// In the 16-bit packing wParam is the control's id and the high word of lParam is the notification
// code, so a click on button 1 is stored as (1, BN_CLICKED). Returning false lets the message go
// on to its usual handling.
bool record_commands(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (message == WM_COMMAND) {
        commands.emplace_back(wParam, HIWORD(lParam));
    }
    return false;
}

class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        commands.clear();
        register_recorder_class();
        set_next_recorder_hook(record_commands);
        // 40 x 10 cells at the corner of the screen; its client area starts at cell (1, 1).
        top = make_recorder("Dialog", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 40 * 9, 10 * 16);
    }
    HWND make(const char* className, const char* text, DWORD style, int column, int row,
              int columns, int id) {
        return CreateWindow(className, text, WS_CHILD | WS_VISIBLE | style, column * 9, row * 16,
                            columns * 9, 16, top, static_cast<HMENU>(id),
                            zirt::platform::program_instance(), nullptr);
    }
    TestUser user{{40, 10}};
    HWND top = 0;
};

TEST_F(Controls, ButtonClickedByMouseAndBySpace) {
    HWND ok = make("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 2, 6, 8, 1);
    user.click(ok);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], std::make_pair(WPARAM{1}, BN_CLICKED));
    EXPECT_EQ(GetFocus(), ok);
    user.press(VK_SPACE);
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_EQ(SendMessage(ok, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
}

TEST_F(Controls, PressedButtonReleasedOutsideDoesNotClick) {
    HWND ok = make("BUTTON", "OK", 0, 2, 6, 8, 3);
    (void)ok;
    // The button covers screen columns 3 to 10 of row 7, so the press at (6, 7) lands on it and
    // the release at (21, 3) does not. The mouse capture must end either way.
    user.drag_cells(1 + 2 + 3, 1 + 6, 1 + 20, 1 + 2);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(Controls, DisabledButtonIgnoresClicks) {
    HWND ok = make("BUTTON", "OK", 0, 2, 6, 8, 3);
    EnableWindow(ok, FALSE);
    user.click(ok);
    EXPECT_TRUE(commands.empty());
}

TEST_F(Controls, LabelsAndButtonsAreDrawnInsideTheFrame) {
    make("STATIC", "&Name:", SS_LEFT, 1, 1, 10, 10);
    // Seven letters in 20 columns leave 6 blank cells on the left, so the text starts at screen
    // column 1 + 1 + 6 = 8.
    make("STATIC", "centred", SS_CENTER, 1, 2, 20, 11);
    make("BUTTON", "&Cancel", 0, 12, 6, 12, 2);
    make("BUTTON", "OK", BS_DEFPUSHBUTTON, 2, 6, 8, 1);
    EXPECT_EQ(user.screen_row(0), "╔═ Dialog ═════════════════════════════╗");
    EXPECT_EQ(user.screen_row(2), "║ Name:                                ║");
    EXPECT_EQ(user.screen_row(3), "║       centred                        ║");
    EXPECT_EQ(user.screen_row(7), "║  [> OK <]  [  Cancel  ]              ║");
    EXPECT_EQ(user.screen_row(9), "╚══════════════════════════════════════╝");
    // The mnemonic letters are underlined.
    const zirt::display::CellGrid& grid = zirt::platform::draw_screen_now();
    EXPECT_TRUE(grid.at(2, 2).style.attributes & zirt::display::ATTR_UNDERLINE);
    EXPECT_FALSE(grid.at(3, 2).style.attributes & zirt::display::ATTR_UNDERLINE);
}

// Enter presses the focused push button, so the default mark goes with the focus while it is on
// one, and back to the default button when the focus moves elsewhere.
TEST_F(Controls, TheDefaultMarkFollowsTheFocusedPushButton) {
    HWND ok = make("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 2, 6, 8, 1);
    HWND cancel = make("BUTTON", "Cancel", WS_TABSTOP, 12, 6, 12, 2);
    HWND box = make("BUTTON", "Box", BS_AUTOCHECKBOX | WS_TABSTOP, 2, 4, 10, 3);
    SetFocus(cancel);
    EXPECT_EQ(user.screen_row(7), "║  [  OK  ]  [> Cancel <]              ║");
    SetFocus(box);
    EXPECT_EQ(user.screen_row(7), "║  [> OK <]  [  Cancel  ]              ║");
    SetFocus(ok);
    EXPECT_EQ(user.screen_row(7), "║  [> OK <]  [  Cancel  ]              ║");
}

}  // namespace
}  // namespace zirt::testing
