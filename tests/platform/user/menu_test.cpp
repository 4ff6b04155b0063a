/*
 * Loads a menu bar from a template, attaches it to a window and works it by calls, keys and mouse,
 * checking handles, painted cells and the commands sent. The main window is a recorder whose hook
 * copies command ids to a shared list, emptied by SetUp; a focused child lets the key tests see
 * that the focus survives. Steps that act on an open popup are handed to ModalAnswers before the
 * press or click that opens it, and run while it is open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/instances.h"
#include "platform/user/input.h"
#include "platform/user/menus.h"
#include "platform/user/message_queue.h"
#include "platform/user/test_seams.h"
#include "support/modal_answers.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;

constexpr MenuItemTemplate SEPARATOR = {MF_SEPARATOR, 0, nullptr};
// The separator takes a position of its own, so Echo Sends, which starts out checked, is at
// position 3.
constexpr MenuItemTemplate FILE_ITEMS[] = {
    {MF_STRING, 101, "&Open..."},     {MF_STRING, 103, "&Close"}, SEPARATOR,
    {MF_CHECKED, 129, "&Echo Sends"}, {MF_STRING, 199, "E&xit"},
};
// The tab divides the item's text from the key name, which is painted at the popup's right side.
constexpr MenuItemTemplate WINDOW_ITEMS[] = {
    {MF_STRING, 180, "&Cascade\tShift+F5"},
    {MF_STRING, 181, "&Tile\tShift+F4"},
    {MF_STRING, 182, "Arrange &Icons"},
};
constexpr MenuItemTemplate HELP_ITEMS[] = {{MF_STRING, 198, "&About..."}};
// The leading "\b" puts Help at the right end of the bar; it is not part of the text shown.
constexpr MenuItemTemplate BAR[] = {
    {MF_POPUP, 0, "&File", FILE_ITEMS},
    {MF_POPUP, 0, "&Window", WINDOW_ITEMS},
    {MF_POPUP, 0, "\b&Help", HELP_ITEMS},
};
constexpr MenuTemplate MENUS[] = {{"MAIN", BAR}};

// Columns [from, from + count) of a screen row, which holds UTF-8 of one cell per code point.
std::string columns(const std::string& row, size_t from, size_t count) {
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < row.size(); ++column) {
        size_t length = 1;
        // Bytes of the form 10xxxxxx continue a code point. "│" is three bytes and counts as one
        // column, so cutting the row by bytes would split it or shift what follows.
        while (i + length < row.size() &&
               (static_cast<unsigned char>(row[i + length]) & 0xC0) == 0x80) {
            ++length;
        }
        if (column >= from && column < from + count) {
            out += row.substr(i, length);
        }
        i += length;
    }
    return out;
}

// Shared by all the tests, as the hook is a plain function without access to the fixture.
std::vector<WPARAM>& commands() {
    static std::vector<WPARAM> list;
    return list;
}

bool note_commands(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
    if (message == WM_COMMAND) {
        commands().push_back(wParam);
    }
    // False reports the message as not handled, so the hook listens without taking the command
    // away.
    return false;
}

class Menus : public ::testing::Test {
  protected:
    void SetUp() override {
        commands().clear();
        zirt::platform::register_resource_set(zirt::platform::program_instance(), {{}, MENUS, {}});
        register_recorder_class();
        menu = LoadMenu(zirt::platform::program_instance(), "MAIN");
        // Must come before CreateWindow, as it applies to the next recorder window made.
        set_next_recorder_hook(note_commands);
        // An outer size of 60 columns by 16 rows, from which the later tests work out their
        // columns and heights.
        main = CreateWindow("RECORDER", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 60 * 9,
                            16 * 16, 0, menu, 0, nullptr);
        pane = make_recorder("pane", WS_CHILD | WS_VISIBLE, 0, 0, 100, 64, main, 1);
        SetFocus(pane);
        user.run_until_idle();
    }
    TestUser user;
    HMENU menu = 0;
    HWND main = 0, pane = 0;
};

TEST_F(Menus, LoadMenuBuildsTheTemplateWithHandlesThatPackInPairs) {
    ASSERT_NE(menu, 0);
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    HMENU file = GetSubMenu(menu, 0);
    HMENU window = GetSubMenu(menu, GetMenuItemCount(menu) - 2);
    EXPECT_EQ(GetMenuItemCount(file), 5);
    EXPECT_EQ(GetMenuItemID(file, 1), 103u);
    EXPECT_EQ(GetMenuItemID(file, 2), 0xFFFFu);  // the separator
    EXPECT_EQ(GetMenuItemID(window, 0), 180u);
    EXPECT_EQ(GetSubMenu(file, 0), 0);
    // Both handles fit in 16 bits and come back unchanged, which WM_MDISETMENU relies on to carry
    // a bar and a popup in one lParam.
    LPARAM pair = MAKELONG(menu, window);
    EXPECT_EQ(LOWORD(pair), menu);
    EXPECT_EQ(HIWORD(pair), window);
    EXPECT_EQ(LoadMenu(zirt::platform::program_instance(), "NONE"), 0);
    EXPECT_EQ(GetMenu(main), menu);
}

TEST_F(Menus, CheckMenuItemFindsCommandsInPopupsAndAnswersTheEarlierState) {
    HMENU file = GetSubMenu(menu, 0);
    // The search starts at the bar and goes down into the popups. The answer is the state before
    // the call, here the check mark from the template.
    EXPECT_EQ(CheckMenuItem(menu, 129, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(file, 129, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(CheckMenuItem(menu, 129, MF_CHECKED), 0u);
    EXPECT_EQ(CheckMenuItem(file, 3, MF_BYPOSITION | MF_UNCHECKED), MF_CHECKED);
    // An id found nowhere gives all bits set, which no earlier state could be mistaken for.
    EXPECT_EQ(CheckMenuItem(menu, 4242, MF_CHECKED), 0xFFFFFFFFu);
}

TEST_F(Menus, TheBarTakesTheRowUnderTheCaptionWithHelpAtTheRightEnd) {
    std::string bar = user.screen_row(1);
    EXPECT_EQ(columns(bar, 1, 16), " File  Window   ");
    // The last 7 of the 60 columns: Help with a blank on each side, one more blank, and the
    // window's frame.
    EXPECT_EQ(columns(bar, 60 - 7, 7), " Help ║");
    RECT client{};
    GetClientRect(main, &client);
    // 256 - 48 = 208: the top and bottom frame rows and the bar take one row each.
    EXPECT_EQ(client.bottom, 16 * 16 - 3 * 16);  // frame rows and the bar
}

// One run: the name becomes part of the test's name, the keys are pairs of key and modifiers, and
// an empty list of ids means that no command may be sent.
struct KeyCase {
    const char* name;
    std::vector<std::pair<int, std::uint8_t>> keys;
    std::vector<WPARAM> chosen;
};

class MenuKeys : public Menus, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeys, ChoosingByKeyboardSendsTheCommandToTheOwner) {
    for (auto [key, modifiers] : GetParam().keys) {
        // All keys are queued before any is handled, so the later ones are waiting when the menu
        // opens and takes them.
        user.queue_press(key, modifiers);
    }
    user.run_until_idle();
    EXPECT_EQ(commands(), GetParam().chosen);
    EXPECT_EQ(GetFocus(), pane);
}

// F10 selects File on the bar, the first Enter opens it with Open... chosen and the second sends
// 101. Alt+F opens the popup at once, so two Downs go to Close and then over the separator to Echo
// Sends, 129. Left from File, the first entry, wraps to Help and 198. One Escape closes the popup
// but stays on the bar, so Right and two Enters reach Cascade, 180; a second Escape leaves the
// menu.
INSTANTIATE_TEST_SUITE_P(
    Sequences, MenuKeys,
    ::testing::Values(
        KeyCase{"F10EnterEnter", {{VK_F10, 0}, {VK_RETURN, 0}, {VK_RETURN, 0}}, {101}},
        KeyCase{"AltAloneThenDown",
                {{VK_MENU, MOD_ALT}, {VK_DOWN, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}},
                {103}},
        KeyCase{"DownSkipsTheSeparator",
                {{'F', MOD_ALT}, {VK_DOWN, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}},
                {129}},
        KeyCase{"UpWrapsToTheLastItem", {{'F', MOD_ALT}, {VK_UP, 0}, {VK_RETURN, 0}}, {199}},
        KeyCase{"AltLetterThenItemLetter", {{'W', MOD_ALT}, {'T', 0}}, {181}},
        KeyCase{"RightMovesToTheNextPopup", {{'F', MOD_ALT}, {VK_RIGHT, 0}, {VK_RETURN, 0}}, {180}},
        KeyCase{"LeftWrapsToHelp", {{'F', MOD_ALT}, {VK_LEFT, 0}, {VK_RETURN, 0}}, {198}},
        KeyCase{"EscapeTwiceLeaves", {{'F', MOD_ALT}, {VK_ESCAPE, 0}, {VK_ESCAPE, 0}}, {}},
        KeyCase{"EscapeClosesThePopupOnly",
                {{'F', MOD_ALT}, {VK_ESCAPE, 0}, {VK_RIGHT, 0}, {VK_RETURN, 0}, {VK_RETURN, 0}},
                {180}},
        KeyCase{"UnknownLetterChoosesNothing", {{'Q', MOD_ALT}, {VK_RETURN, 0}}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

// The bar is reversed but for its open entry; the popup is plain but for its chosen item, and casts
// a shadow over what lies behind it.
TEST_F(Menus, AnOpenPopupShowsChecksSeparatorsAndKeyNamesAtTheRight) {
    std::vector<std::string> rows;
    std::vector<bool> reversed;
    ModalAnswers answers(user);
    answers
        .then([&](TestUser& u) {
            for (int row = 2; row <= 9; ++row) {
                rows.push_back(columns(u.screen_row(row), 1, 20));
            }
            const zirt::display::CellGrid& grid = zirt::platform::draw_screen_now();
            // Pairs of column and row: File and Window on the bar, then Open... and Close in the
            // popup.
            for (auto [column, row] : {std::pair{2, 1}, {9, 1}, {3, 3}, {3, 4}}) {
                reversed.push_back(grid.at(column, row).style.attributes &
                                   zirt::display::ATTR_REVERSE);
            }
            u.queue_press(VK_RIGHT);
        })
        .then([&](TestUser& u) {
            rows.push_back(columns(u.screen_row(3), 7, 28));
            // The first Escape closes the popup and the second leaves the bar, which lets the
            // press below return.
            u.queue_press(VK_ESCAPE);
            u.queue_press(VK_ESCAPE);
        });
    user.press('F', MOD_ALT);
    // Eight rows from the first step and one from the second. The check stops the test here,
    // before the indexing below, if a step did not run.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], "┌─────────────┐     ");
    // The shadow lies one cell right and one cell down, so the top row has none and the row under
    // the popup starts one column later.
    EXPECT_EQ(rows[1], "│ Open...     │░    ");
    EXPECT_EQ(rows[3], "├─────────────┤░    ");
    EXPECT_EQ(rows[4], "│✓Echo Sends  │░    ");
    EXPECT_EQ(rows[6], "└─────────────┘░    ");
    EXPECT_EQ(rows[7], " ░░░░░░░░░░░░░░░    ");
    EXPECT_EQ(rows[8], "│ Cascade         Shift+F5 │");
    // File open, Window not; Open... chosen, Close not.
    EXPECT_EQ(reversed, (std::vector<bool>{false, true, true, false}));
    EXPECT_TRUE(commands().empty());
}

TEST_F(Menus, TheMouseOpensAnEntryAndChoosesAnItem) {
    ModalAnswers answers(user);
    // The popup's border is in row 2 and Cascade in row 3, which puts Tile in row 4. The answer is
    // set up first, as the click that opens the popup is handled with it.
    answers.click(8, 4);  // "Tile", under "Window"
    user.click_cell(8, 1);
    EXPECT_EQ(commands(), std::vector<WPARAM>{181});

    commands().clear();
    ModalAnswers away(user);
    away.click(40, 10);  // outside the bar and the popup
    user.click_cell(2, 1);
    EXPECT_TRUE(commands().empty());
}

TEST_F(Menus, SetMenuGivesTheRowBackAndAnAttachedMenuGoesWithItsWindow) {
    HMENU other = LoadMenu(zirt::platform::program_instance(), "MAIN");
    EXPECT_TRUE(SetMenu(main, other));
    EXPECT_TRUE(IsMenu(menu));  // the one before is the caller's again
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
    size_t mark = message_log().size();
    SetMenu(main, 0);
    // Without the bar the client area grows by a row and its origin moves up, so the window hears
    // both a new size and a new place.
    EXPECT_EQ(log_since(mark), "Main:SIZE Main:MOVE");
    RECT client{};
    GetClientRect(main, &client);
    EXPECT_EQ(client.bottom, 16 * 16 - 2 * 16);
    SetMenu(main, other);
    // Fetched while the bar still exists, to check that the popups are destroyed along with it.
    HMENU popup = GetSubMenu(other, 0);
    DestroyWindow(main);
    EXPECT_FALSE(IsMenu(other));
    EXPECT_FALSE(IsMenu(popup));
}

}  // namespace
}  // namespace zirt::testing
