/*
 * Checks what filling a window through a device context leaves on the character screen, and how
 * long brushes, fonts and contexts stay valid. Rectangles are given in pixels, while results are
 * read as the background colour of a cell; the tests size their windows in units of 9 by 16 pixels
 * per cell. The fixture creates the red and green brushes before each test and deletes them after
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/user/controls.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/test_seams.h"
#include "platform/user/windows.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

using zirt::display::Color;

class Painting : public ::testing::Test {
  protected:
    void SetUp() override {
        register_recorder_class();
        red = CreateSolidBrush(RGB(255, 0, 0));
        green = CreateSolidBrush(RGB(0, 255, 0));
    }
    void TearDown() override {
        DeleteObject(red);
        DeleteObject(green);
    }
    // Draws the screen on each call, so a fill can be checked without running the message loop
    // first.
    Color at(int column, int row) {
        return zirt::platform::draw_screen_now().at(column, row).style.background;
    }
    void fill(HWND hwnd, RECT rect, HBRUSH brush) {
        HDC dc = GetDC(hwnd);
        EXPECT_NE(FillRect(dc, &rect, brush), 0);
        EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    }
    TestUser user;
    HBRUSH red = 0, green = 0;
};

// A 5-pixel strip between two bordered children, as a session window lays out its panes: it
// rounds to no row and takes the one holding its centre, the lower child's border row.
TEST_F(Painting, AThinFillTakesTheRowOfItsCentreInTheBrushColourOverTheChildren) {
    HWND top = make_recorder("top", WS_VISIBLE, 0, 0, 40 * 9, 10 * 16);
    HWND pane = CreateWindow("EDIT", "text", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 300, 95, top,
                             0, 0, nullptr);
    ASSERT_NE(pane, 0);
    // The strip's centre is at 102.5 px, and 102.5 / 16 is about 6.4, hence row 6, which spans 96
    // to 112 px.
    fill(top, {5, 100, 355, 105}, red);
    EXPECT_EQ(at(10, 6), Color::Red);
    EXPECT_EQ(at(10, 5), Color::Default);
    EXPECT_EQ(at(10, 7), Color::Default);
    EXPECT_EQ(at(0, 6), Color::Default);  // columns round as usual: 5 px is column 1
    fill(top, {5, 100, 355, 105}, green);
    EXPECT_EQ(at(10, 6), Color::Green);  // painted over
}

TEST_F(Painting, AFillStaysUntilTheWindowIsLaidOutAgainAndClipChildrenHidesIt) {
    HWND top = make_recorder("top", WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 40 * 9, 10 * 16);
    make_recorder("child", WS_CHILD | WS_VISIBLE, 0, 0, 10 * 9, 2 * 16, top, 1);
    // The fill covers 20 columns by 4 rows and the child 10 by 2, so column 5 of row 1 lies under
    // the child and column 15 beside it.
    fill(top, {0, 0, 20 * 9, 4 * 16}, red);
    EXPECT_EQ(at(5, 1), Color::Default);  // under the child
    EXPECT_EQ(at(15, 1), Color::Red);
    user.run_until_idle();
    InvalidateRect(top, nullptr, TRUE);
    user.run_until_idle();
    EXPECT_EQ(at(15, 1), Color::Red);  // a repaint does not wipe it
    // At 30 columns the window still contains column 15, so the colour is gone because of the new
    // layout and not because the cell fell outside.
    SetWindowPos(top, 0, 0, 0, 30 * 9, 10 * 16, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(at(15, 1), Color::Default);
}

TEST_F(Painting, ContextsOfGoneWindowsAndDeletedBrushesPaintNothing) {
    HWND top = make_recorder("top", WS_VISIBLE, 0, 0, 40 * 9, 10 * 16);
    HDC dc = GetDC(top);
    RECT rect{0, 0, 90, 32};
    HBRUSH gone = CreateSolidBrush(RGB(0, 0, 255));
    EXPECT_TRUE(DeleteObject(gone));
    EXPECT_FALSE(DeleteObject(gone));
    EXPECT_EQ(FillRect(dc, &rect, gone), 0);
    DestroyWindow(top);
    EXPECT_EQ(FillRect(dc, &rect, red), 0);
    // The context can still be released after its window is destroyed, though it no longer paints
    // and GetDC refuses the dead handle.
    EXPECT_EQ(ReleaseDC(top, dc), 1);
    EXPECT_EQ(GetDC(top), 0);
    EXPECT_EQ(zirt::platform::brush_color(red), RGB(255, 0, 0));
}

TEST_F(Painting, FontsAreRealHandlesThatWmSetFontKeeps) {
    HGDIOBJ system = GetStockObject(SYSTEM_FONT);
    EXPECT_NE(system, 0);
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), system);
    // Deleting a stock object reports success but has no effect, as the same handle returned below
    // shows.
    EXPECT_TRUE(DeleteObject(system));
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), system);  // stock objects stay
    unsigned before = zirt::platform::live_gdi_objects();
    LOGFONT request{};
    request.lfHeight = 12;
    request.lfWeight = FW_BOLD;
    std::strcpy(request.lfFaceName, "Courier");
    HFONT font = CreateFontIndirect(&request);
    ASSERT_NE(font, 0);
    EXPECT_STREQ(zirt::platform::font_face(font), "Courier");
    HWND edit = CreateWindow("EDIT", "", WS_VISIBLE, 0, 0, 90, 32, 0, 0, 0, nullptr);
    SendMessage(edit, WM_SETFONT, font, 0);
    EXPECT_EQ(static_cast<HFONT>(SendMessage(edit, WM_GETFONT, 0, 0)), font);
    // One more object than before: WM_SETFONT made the edit control keep the given handle without
    // creating another font.
    EXPECT_EQ(zirt::platform::live_gdi_objects(), before + 1);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(zirt::platform::live_gdi_objects(), before);
}

}  // namespace
}  // namespace zirt::testing
