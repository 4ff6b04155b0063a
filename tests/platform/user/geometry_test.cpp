/*
 * Checks window sizes and places in pixels against a simulated terminal of 80 x 24 cells, where a
 * cell counts as 9 x 16 pixels. Windows are created, moved, shown in other states or put through a
 * terminal resize, and then their rectangles are read back. A hook collects the WM_SIZE messages
 * in a list shared by the tests, so a test that reads the list clears it first. A resize takes
 * effect only once the message loop has been run until idle.
 */
#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/windows.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

class Geometry : public ::testing::Test {
  protected:
    void SetUp() override { register_recorder_class(); }
    TestUser user{{80, 24}};
};

// One WM_SIZE as it arrived: the kind from wParam, and the client area's width and height from the
// low and high words of lParam.
struct SizeSeen {
    WPARAM kind;
    WORD width;
    WORD height;
};
std::vector<SizeSeen> sizes;

// Must be a plain function without state of its own, hence the global list. It returns false after
// merely looking at the message, so the window's normal handling goes on.
bool record_size(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT*) {
    if (message == WM_SIZE) {
        sizes.push_back({wParam, LOWORD(lParam), HIWORD(lParam)});
    }
    return false;
}

TEST_F(Geometry, ScreenMetricsComeFromTheTerminalSize) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 80 * 9);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 24 * 16);
}

TEST_F(Geometry, FramedWindowsLoseOneCellOnEachSideWhereThereIsRoom) {
    // The frame takes a column on both sides and a row at top and bottom: 90 - 2 * 9 = 72 and 64 -
    // 2 * 16 = 32. Each direction is decided by itself, so a window too narrow for side borders
    // still loses its top and bottom rows.
    struct Case {
        DWORD style;
        int width, height;
        LONG clientWidth, clientHeight;
    } cases[] = {
        {WS_OVERLAPPEDWINDOW, 90, 64, 72, 32},
        {WS_BORDER, 27, 48, 9, 16},
        {WS_BORDER, 18, 48, 18, 16},  // two columns: no room for a side border
        {WS_BORDER, 90, 32, 72, 32},  // two rows: no room for top and bottom
        {WS_POPUP, 90, 64, 90, 64},   // no frame
    };
    for (const Case& c : cases) {
        HWND hwnd = make_recorder("w", c.style, 0, 0, c.width, c.height);
        RECT client{};
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, c.clientWidth) << c.width << "x" << c.height;
        EXPECT_EQ(client.bottom, c.clientHeight) << c.width << "x" << c.height;
        DestroyWindow(hwnd);
    }
}

TEST_F(Geometry, ChildPositionsAreRelativeToTheParentClientArea) {
    HWND top = make_recorder("top", WS_OVERLAPPEDWINDOW, 90, 32, 400, 300);
    HWND child = make_recorder("child", WS_CHILD, 5, 5, 100, 50, top, 1);
    RECT rect{};
    GetWindowRect(child, &rect);
    // The parent's corner, plus one frame cell, plus the child's own offset: 104 across and 53
    // down.
    EXPECT_EQ(rect.left, 90 + 9 + 5);
    EXPECT_EQ(rect.top, 32 + 16 + 5);
    // The child has no frame, so its client origin is its corner. Going through screen coordinates
    // into the parent's client area must give back the offset it was created with.
    POINT point{0, 0};
    ClientToScreen(child, &point);
    ScreenToClient(top, &point);
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 5);
}

TEST_F(Geometry, SetWindowPosMovesAndSizesWithItsFlagsAndReportsTheClientSize) {
    sizes.clear();
    HWND top = make_recorder("top", WS_POPUP, 0, 0, 400, 300);
    HWND child = make_recorder("child", WS_CHILD, 0, 0, 100, 50, top, 1);
    set_recorder_hook(child, record_size);
    size_t mark = message_log().size();
    SetWindowPos(child, 0, 5, 5, 390, 240, SWP_NOZORDER);
    EXPECT_EQ(log_since(mark), "child:SIZE child:MOVE");
    // SWP_NOSIZE makes the 1 x 1 meaningless and no WM_SIZE follows, which is why three sizes are
    // expected from four calls. In the next call SWP_NOMOVE likewise ignores the 0, 0, so left
    // stays 50.
    SetWindowPos(child, 0, 50, 50, 1, 1, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(child, 0, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    RECT rect{};
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.left, 50);
    EXPECT_EQ(rect.right - rect.left, 200);
    SetWindowPos(child, 0, 0, 0, 100, -5, SWP_NOMOVE | SWP_NOZORDER);  // a negative height is 0
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect.bottom, rect.top);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].width, 390);
    EXPECT_EQ(sizes[0].height, 240);
    // The height travels as an unsigned 16-bit word; -5 passed on unclamped would show up here as
    // 65531.
    EXPECT_EQ(sizes[2].height, 0);
}

TEST_F(Geometry, MaximizeMinimizeAndRestore) {
    sizes.clear();
    // Set before the window exists, so that the sizes reported during its creation are recorded as
    // well.
    set_next_recorder_hook(record_size);
    HWND top = make_recorder("top", WS_OVERLAPPEDWINDOW, 18, 16, 360, 240);
    ShowWindow(top, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(top));
    RECT client{};
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 80 * 9);  // the frame lies just outside the screen
    EXPECT_EQ(client.bottom, 24 * 16);
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    // A single restore leads from the icon straight to the normal place, not back to the maximized
    // state that came before it.
    ShowWindow(top, SW_RESTORE);
    RECT rect{};
    GetWindowRect(top, &rect);
    EXPECT_EQ(rect.left, 18);
    EXPECT_EQ(rect.right, 18 + 360);
    // The three state changes are read from the end of the list, so it does not matter how many
    // sizes the creation itself reported.
    ASSERT_GE(sizes.size(), 4u);
    EXPECT_EQ(sizes[sizes.size() - 3].kind, SIZE_MAXIMIZED);
    EXPECT_EQ(sizes[sizes.size() - 2].kind, SIZE_MINIMIZED);
    EXPECT_EQ(sizes.back().kind, SIZE_RESTORED);
    EXPECT_EQ(sizes.back().width, 360 - 18);
}

TEST_F(Geometry, CreatedMaximizedAndKeptMaximizedWhenTheTerminalResizes) {
    sizes.clear();
    set_next_recorder_hook(record_size);
    HWND top = make_recorder("top", WS_OVERLAPPEDWINDOW | WS_MAXIMIZE | WS_VISIBLE, 0, 0, 100, 100);
    EXPECT_TRUE(IsZoomed(top));
    user.backend().resize({100, 30});
    user.run_until_idle();
    RECT client{};
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 100 * 9);
    EXPECT_EQ(client.bottom, 30 * 16);
    EXPECT_EQ(sizes.back().kind, SIZE_MAXIMIZED);
    ShowWindow(top, SW_RESTORE);
    RECT rect{};
    // The width given at creation was never on display, yet it must have been kept as the restored
    // size through the terminal's resize.
    GetWindowRect(top, &rect);
    EXPECT_EQ(rect.right - rect.left, 100);
}

// A smaller screen: a window it cuts off moves left and up just as far as it must and keeps its
// size; one that fits stays; one larger than the screen goes to its corner; one the person left
// partly off the left edge is not pulled in, since the smaller screen did not push it there.
TEST_F(Geometry, WindowsASmallerScreenCutsOffMoveBackIntoViewAndKeepTheirSize) {
    // In cells this spans columns 40 to 70 and rows 10 to 18. On the 50 x 12 screen it has to end
    // at 50 and 12, so it moves to column 50 - 30 = 20 and row 12 - 8 = 4.
    HWND cut =
        make_recorder("cut", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40 * 9, 10 * 16, 30 * 9, 8 * 16);
    HWND fits = make_recorder("fits", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 10 * 9, 5 * 16);
    HWND large =
        make_recorder("large", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 5 * 9, 2 * 16, 60 * 9, 20 * 16);
    HWND left =
        make_recorder("left", WS_OVERLAPPEDWINDOW | WS_VISIBLE, -5 * 9, 3 * 16, 20 * 9, 4 * 16);
    size_t mark = message_log().size();
    user.backend().resize({50, 12});
    user.run_until_idle();
    struct Case {
        HWND hwnd;
        RECT place;
    } cases[] = {
        {cut, {20 * 9, 4 * 16, 50 * 9, 12 * 16}},
        {fits, {0, 0, 10 * 9, 5 * 16}},
        {large, {0, 0, 60 * 9, 20 * 16}},
        {left, {-5 * 9, 3 * 16, 15 * 9, 7 * 16}},
    };
    for (const Case& c : cases) {
        RECT rect{};
        GetWindowRect(c.hwnd, &rect);
        EXPECT_EQ(rect.left, c.place.left) << c.hwnd;
        EXPECT_EQ(rect.top, c.place.top) << c.hwnd;
        EXPECT_EQ(rect.right, c.place.right) << c.hwnd;
        EXPECT_EQ(rect.bottom, c.place.bottom) << c.hwnd;
    }
    // Windows that stay put hear nothing, and the moved ones get no SIZE, since their size is
    // unchanged.
    EXPECT_EQ(log_since(mark), "cut:MOVE large:MOVE");
}

// A maximized window follows the screen without passing through its restored size on the way, and
// is restored inside the smaller screen; an icon stays on the bottom row.
TEST_F(Geometry, AMaximizedWindowFollowsTheScreenAndIsRestoredInsideIt) {
    sizes.clear();
    set_next_recorder_hook(record_size);
    HWND top =
        make_recorder("top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60 * 9, 16 * 16, 20 * 9, 8 * 16);
    HWND icon = make_recorder("icon", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 20 * 9, 8 * 16);
    ShowWindow(top, SW_MAXIMIZE);
    ShowWindow(icon, SW_MINIMIZE);
    // Drops the sizes from creation and maximizing, so that the loop below sees just what the
    // resize caused. A passing SIZE_RESTORED among them would fail it.
    sizes.clear();
    user.backend().resize({40, 12});
    user.run_until_idle();
    RECT client{};
    GetClientRect(top, &client);
    EXPECT_EQ(client.right, 40 * 9);
    EXPECT_EQ(client.bottom, 12 * 16);
    ASSERT_FALSE(sizes.empty());
    for (const SizeSeen& seen : sizes) {
        EXPECT_EQ(seen.kind, SIZE_MAXIMIZED);
    }
    RECT iconRect{};
    GetWindowRect(icon, &iconRect);
    EXPECT_EQ(iconRect.bottom, 12 * 16);
    ShowWindow(top, SW_RESTORE);
    RECT rect{};
    GetWindowRect(top, &rect);
    // The restored place reached to column 80 and row 24. On 40 x 12 cells it is pushed to column
    // 40 - 20 = 20 and row 12 - 8 = 4.
    EXPECT_EQ(rect.left, 20 * 9);
    EXPECT_EQ(rect.top, 4 * 16);
    EXPECT_EQ(rect.right - rect.left, 20 * 9);
}

TEST_F(Geometry, ShowWindowReportsEarlierVisibility) {
    HWND top = make_recorder("top", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(top));
    HWND child = make_recorder("child", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1);
    ShowWindow(top, SW_HIDE);
    // The child still has its own WS_VISIBLE style; it counts as invisible because its parent is
    // hidden.
    EXPECT_FALSE(IsWindowVisible(child));
}

}  // namespace
}  // namespace zirt::testing
