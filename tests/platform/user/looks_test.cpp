// How the window layer draws, read from the cells' styles. Text stands in the terminal's own
// colours, so that it reads on dark and light terminals; what must be told apart (the active
// window, a selection, a highlight, a grayed entry, a box over other windows) differs in
// attributes, lines and shades, which survive 8 colours and no colours at all.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/instances.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/menus.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/resources.h"
#include "platform/user/test_seams.h"
#include "support/modal_answers.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

using zirt::display::ATTR_BOLD;
using zirt::display::ATTR_DIM;
using zirt::display::ATTR_REVERSE;
using zirt::display::Cell;
using zirt::display::CellGrid;
using zirt::display::CellRect;
using zirt::display::Color;

constexpr MenuItemTemplate FILE_ITEMS[] = {
    {MF_STRING, 101, "&Open..."},
    {MF_GRAYED, 122, "&Stop Log"},
};
constexpr MenuItemTemplate BAR[] = {
    {MF_POPUP, 0, "&File", FILE_ITEMS},
    {MF_POPUP, 0, "&Window", FILE_ITEMS},
};
constexpr MenuTemplate MENUS[] = {{"MAIN", BAR}};

const Cell& cell(int column, int row) {
    return zirt::platform::draw_screen_now().at(column, row);
}

bool has(int column, int row, std::uint8_t attribute) {
    return (cell(column, row).style.attributes & attribute) != 0;
}

// The cells of the screen that are not in the terminal's own colours, as "column,row" apart from
// those inside `painted`.
std::string coloured_cells(const CellRect& painted) {
    const CellGrid& grid = zirt::platform::draw_screen_now();
    std::string found;
    for (int row = 0; row < grid.size().rows; ++row) {
        for (int column = 0; column < grid.size().columns; ++column) {
            const auto& style = grid.at(column, row).style;
            bool own = style.foreground == Color::Default && style.background == Color::Default;
            if (!own && !painted.contains(column, row)) {
                found += std::to_string(column) + "," + std::to_string(row) + " ";
            }
        }
    }
    return found;
}

// A main window with a menu bar, a field with text and a disabled button (40 x 12 cells at the
// corner; its client area starts at cell (1, 2), the field's text at (3, 4), the button on row 7),
// and a second window beside it (30 x 8 cells from column 42).
class Looks : public ::testing::Test {
  protected:
    void SetUp() override {
        zirt::platform::register_resource_set(zirt::platform::program_instance(), {{}, MENUS, {}});
        register_recorder_class();
        main = CreateWindow("RECORDER", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 40 * 9,
                            12 * 16, 0, LoadMenu(zirt::platform::program_instance(), "MAIN"), 0,
                            nullptr);
        other = make_recorder("Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 42 * 9, 0, 30 * 9, 8 * 16);
        field = CreateWindow("EDIT", "hello world", WS_CHILD | WS_VISIBLE | WS_BORDER, 9, 16,
                             20 * 9, 3 * 16, main, static_cast<HMENU>(1), 0, nullptr);
        button = CreateWindow("BUTTON", "Off", WS_CHILD | WS_VISIBLE | WS_DISABLED, 9, 5 * 16,
                              8 * 9, 16, main, static_cast<HMENU>(2), 0, nullptr);
        SetActiveWindow(main);
        SetFocus(field);
        SendMessage(field, EM_SETSEL, 0, MAKELONG(0, 5));
        user.run_until_idle();
    }
    TestUser user;
    HWND main = 0, other = 0, field = 0, button = 0;
};

TEST_F(Looks, NothingButWhatTheProgramPaintsHasAColourOfItsOwn) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HDC dc = GetDC(main);
    RECT strip{0, 8 * 16, 10 * 9, 9 * 16};
    FillRect(dc, &strip, red);
    ReleaseDC(main, dc);
    CellRect painted{1, 10, 11, 11};
    EXPECT_EQ(cell(5, 10).style.background, Color::Red);
    EXPECT_EQ(coloured_cells(painted), "");

    std::string inMenu;
    std::string inBox;
    ModalAnswers answers(user);
    answers.then([&](TestUser& u) {
        inMenu = coloured_cells(painted);
        u.queue_press(VK_ESCAPE);
        u.queue_press(VK_ESCAPE);
    });
    user.press('F', zirt::display::MOD_ALT);
    answers.then([&](TestUser& u) {
        inBox = coloured_cells(painted);
        u.queue_press(VK_RETURN);
    });
    MessageBox(0, "Connection closed", "Session End", MB_OK);
    EXPECT_EQ(inMenu, "");
    EXPECT_EQ(inBox, "");
    DeleteObject(red);
}

TEST_F(Looks, TheActiveWindowHasDoubleLinesInBoldAndItsCaptionReversed) {
    auto expect_active = [](int left, const char* name) {
        EXPECT_EQ(cell(left, 0).glyph, U'╔') << name;
        EXPECT_TRUE(has(left, 0, ATTR_BOLD)) << name;
        EXPECT_TRUE(has(left + 3, 0, ATTR_REVERSE)) << name << "'s caption";
    };
    auto expect_inactive = [](int left, const char* name) {
        EXPECT_EQ(cell(left, 0).glyph, U'┌') << name;
        EXPECT_FALSE(has(left, 0, ATTR_BOLD)) << name;
        EXPECT_FALSE(has(left + 3, 0, ATTR_REVERSE)) << name << "'s caption";
    };
    expect_active(0, "Main");
    expect_inactive(42, "Other");
    EXPECT_EQ(cell(0, 5).glyph, U'║');
    SetActiveWindow(other);
    expect_inactive(0, "Main");
    expect_active(42, "Other");
    EXPECT_EQ(cell(0, 5).glyph, U'│');
    EXPECT_EQ(cell(42, 5).glyph, U'║');
}

TEST_F(Looks, SelectionsHighlightsAndGrayedEntriesAreAttributes) {
    EXPECT_EQ(cell(3, 4).glyph, U'h');
    EXPECT_TRUE(has(3, 4, ATTR_REVERSE));   // "hello" is selected
    EXPECT_FALSE(has(9, 4, ATTR_REVERSE));  // "world" is not
    EXPECT_TRUE(has(4, 7, ATTR_DIM));       // the disabled button
    EXPECT_FALSE(has(4, 7, ATTR_REVERSE));
    EXPECT_TRUE(has(2, 1, ATTR_REVERSE));  // the bar, "File"
    EXPECT_TRUE(has(8, 1, ATTR_REVERSE));  // "Window"

    bool barFile = true, barWindow = false, chosen = false, grayed = false, grayedChosen = true;
    ModalAnswers answers(user);
    answers.then([&](TestUser& u) {
        // The popup's box spans columns 1 to 14 below the bar: Open... on row 3, Stop Log on 4.
        barFile = has(2, 1, ATTR_REVERSE);
        barWindow = has(8, 1, ATTR_REVERSE);
        chosen = has(4, 3, ATTR_REVERSE);
        grayed = has(4, 4, ATTR_DIM);
        grayedChosen = has(4, 4, ATTR_REVERSE);
        u.queue_press(VK_ESCAPE);
        u.queue_press(VK_ESCAPE);
    });
    user.press('F', zirt::display::MOD_ALT);
    EXPECT_FALSE(barFile);  // the open entry stands out of the reversed bar
    EXPECT_TRUE(barWindow);
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(grayed);
    EXPECT_FALSE(grayedChosen);
}

}  // namespace
}  // namespace zirt::testing
