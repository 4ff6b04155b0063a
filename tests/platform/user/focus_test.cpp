/*
 * Drives the keyboard focus and window activation through window calls and simulated mouse input,
 * and checks who ends up with the focus and in which order the messages arrive. The tests share a
 * fixture with one framed top-level window and two sibling children. What the windows receive goes
 * into a common message log, so a test first notes the log's size as a mark and then compares just
 * the text added after it.
 */
#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/windows.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

// The child ids 1 and 2 matter, since a test finds b again by its id. The children lie apart (a
// covers x 0 to 49, b 60 to 109), so a click can hit just one of them.
class Focus : public ::testing::Test {
  protected:
    void SetUp() override {
        register_recorder_class();
        top = make_recorder("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
        a = make_recorder("a", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 1);
        b = make_recorder("b", WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top, 2);
    }
    TestUser user;
    HWND top = 0, a = 0, b = 0;
};

TEST_F(Focus, KillFocusComesBeforeSetFocusEachNamingTheOther) {
    SetFocus(a);
    // Static, so that the lambdas below can reach them without capturing anything.
    static HWND killedFor = 0, setFrom = 0;
    set_recorder_hook(a, [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_KILLFOCUS)
            killedFor = wParam;
        return false;
    });
    set_recorder_hook(b, [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
        if (message == WM_SETFOCUS)
            setFrom = wParam;
        return false;
    });
    size_t mark = message_log().size();
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(log_since(mark), "a:KILLFOCUS b:SETFOCUS");
    EXPECT_EQ(killedFor, b);
    EXPECT_EQ(setFrom, a);
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(Focus, DisabledHiddenAndDeadWindowsCannotTakeIt) {
    SetFocus(a);
    EnableWindow(b, FALSE);
    EXPECT_EQ(SetFocus(b), 0);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_TRUE(EnableWindow(b, TRUE));  // it was disabled
    // b is enabled again by now, so hiding alone must be what makes the next SetFocus fail.
    ShowWindow(b, SW_HIDE);
    SetFocus(b);
    EXPECT_EQ(GetFocus(), a);
    ShowWindow(a, SW_HIDE);  // hiding the focus moves it to the parent
    EXPECT_EQ(GetFocus(), top);
}

// The focus moves before the dying window hears of its end, as when the original platform hides a
// window it destroys, but the dying window gets no WM_KILLFOCUS.
TEST_F(Focus, DestroyingTheFocusMovesItToTheParentWithoutTouchingTheDeadWindow) {
    // The focus sits in a grandchild, so destroying a takes it away indirectly. It must go to top
    // and not to a, which is dying too. DESTROY then runs from parent to child, NCDESTROY from
    // child to parent.
    HWND inner = make_recorder("inner", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, 3);
    SetFocus(inner);
    size_t mark = message_log().size();
    DestroyWindow(a);
    EXPECT_EQ(log_since(mark), "top:SETFOCUS a:DESTROY inner:DESTROY inner:NCDESTROY a:NCDESTROY");
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(Focus, ParentTakingTheFocusMayPassItOnWhileAChildDies) {
    // Like a session window that hands the focus to its input pane whenever it gets it.
    set_recorder_hook(top, [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_SETFOCUS) {
            // Id 2 is b. This nested SetFocus runs while DestroyWindow(a) is still moving the
            // focus to top, and its choice must outlast the rest of the destruction.
            SetFocus(GetDlgItem(hwnd, 2));
        }
        return false;
    });
    SetFocus(a);
    DestroyWindow(a);
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(Focus, ActivationRemembersTheFocusOfEachTopLevelWindow) {
    SetFocus(b);
    HWND second = make_recorder("second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), second);
    size_t mark = message_log().size();
    SetActiveWindow(top);
    EXPECT_EQ(log_since(mark), "second:ACTIVATE top:ACTIVATE second:KILLFOCUS b:SETFOCUS");
    EXPECT_EQ(GetFocus(), b);
    // second still exists, but neither activation nor focus passes to it on its own.
    DestroyWindow(top);
    EXPECT_EQ(GetFocus(), 0);
    EXPECT_EQ(GetActiveWindow(), 0);
}

TEST_F(Focus, ClickingAControlThatTakesTheFocusGivesItTheFocus) {
    HWND button = CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 9 * 20, 16 * 5,
                               9 * 8, 16, top, static_cast<HMENU>(5), 0, nullptr);
    SetFocus(a);
    user.click(button);
    EXPECT_EQ(GetFocus(), button);
    user.click(b);  // a recorder does not take the focus on a click
    EXPECT_EQ(GetFocus(), button);
}

TEST_F(Focus, TheMiddleButtonNeitherClicksNorFocusesAControl) {
    HWND button = CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 9 * 20, 16 * 5,
                               9 * 8, 16, top, static_cast<HMENU>(5), 0, nullptr);
    SetFocus(a);
    RECT cells{};
    GetWindowRect(button, &cells);
    // Pixels become cells of 9 x 16. The button's left edge is 9 for the frame plus 180, so 189 /
    // 9 + 2 gives column 23, inside its columns 21 to 28.
    int column = cells.left / 9 + 2;
    int row = cells.top / 16;
    using zirt::display::MouseAction;
    using zirt::display::MouseButton;
    size_t first = message_log().size();
    user.backend().push_mouse({MouseAction::Press, MouseButton::Middle, column, row, 0});
    user.backend().push_mouse({MouseAction::Release, MouseButton::Middle, column, row, 0});
    user.run_until_idle();
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(log_since(first).find("top:COMMAND"), std::string::npos) << log_since(first);
    // A recorder is told of the middle button as such.
    GetWindowRect(b, &cells);
    first = message_log().size();
    // The added cell is needed: b starts at pixel 69, within column 7, which begins at 63 and so
    // outside b. Column 8 begins at 72, inside it.
    user.backend().push_mouse(
        {MouseAction::Press, MouseButton::Middle, cells.left / 9 + 1, cells.top / 16 + 1, 0});
    user.backend().push_mouse(
        {MouseAction::Release, MouseButton::Middle, cells.left / 9 + 1, cells.top / 16 + 1, 0});
    user.run_until_idle();
    EXPECT_EQ(log_since(first), "b:MBUTTONDOWN b:MBUTTONUP");
}

}  // namespace
}  // namespace zirt::testing
