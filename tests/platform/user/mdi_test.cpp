/*
 * Drives a frame, its MDI client and its document windows with messages, keys, the mouse and
 * terminal resizes, then checks activation, the window list, placement and painted text. The
 * fixture registers both window classes and creates a maximized frame; frame_proc creates the
 * client during WM_CREATE and keeps its handle in a global that the tests and helpers read.
 * doc_proc writes activation messages to a shared log, which a test clears before the step it
 * wants to watch. Expected places are in pixels of the client area, with a cell 9 wide and 16
 * high.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/instances.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/mdi.h"
#include "platform/user/menus.h"
#include "platform/user/message_queue.h"
#include "platform/user/painting.h"
#include "platform/user/test_seams.h"
#include "support/modal_answers.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;
using zirt::display::MOD_CTRL;

// Both ids lie below 1000, so listed() skips these entries, and their number is the 2 in the item
// counts expected below.
constexpr MenuItemTemplate FILE_ITEMS[] = {{MF_STRING, 101, "&Open..."}, {MF_STRING, 199, "E&xit"}};
constexpr MenuItemTemplate WINDOW_ITEMS[] = {{MF_STRING, 180, "&Cascade"}};
constexpr MenuItemTemplate HELP_ITEMS[] = {{MF_STRING, 198, "&About..."}};
// File must stay at position 0: frame_proc and the tests fetch the popup that holds the window
// list from there.
constexpr MenuItemTemplate FRAME_BAR[] = {{MF_POPUP, 0, "&File", FILE_ITEMS},
                                          {MF_POPUP, 0, "\b&Help", HELP_ITEMS}};
// The tests find Window as the second entry from the end: 3 entries minus 2 gives position 1.
constexpr MenuItemTemplate DOC_BAR[] = {{MF_POPUP, 0, "&File", FILE_ITEMS},
                                        {MF_POPUP, 0, "&Window", WINDOW_ITEMS},
                                        {MF_POPUP, 0, "\b&Help", HELP_ITEMS}};
constexpr MenuTemplate MENUS[] = {{"FRAME", FRAME_BAR}, {"DOC", DOC_BAR}};

// Set while CreateWindow for the frame is still running. TearDown puts it back to 0, so messages
// the next frame gets before its WM_CREATE do not carry the handle of a destroyed client.
HWND client = 0;

// Lives across tests, as doc_proc has no access to the fixture; SetUp empties it.
std::vector<std::string>& activations() {
    static std::vector<std::string> log;
    return log;
}

// No window gives "0", which keeps it apart in the log from a window with an empty title. Titles
// are cut at 63 characters.
std::string title(HWND hwnd) {
    char text[64] = {};
    GetWindowText(hwnd, text, sizeof text);
    return hwnd == 0 ? "0" : text;
}

LRESULT frame_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The popup that receives the window list and the id of the first child; later children
        // count up from 1000.
        CLIENTCREATESTRUCT data{GetSubMenu(create->hMenu, 0), 1000};
        // The zero size is enough here: the client takes the size of the frame's client area, as
        // the first test checks. The data need only last for this call, so a local will do.
        client = CreateWindow("MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                              0, 0, hwnd, 1, 0, &data);
        return 0;
    }
    return DefFrameProc(hwnd, client, message, wParam, lParam);
}

LRESULT doc_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MDIACTIVATE) {
        // An entry reads "receiver:wParam gaining/losing". "two:0 one/two" means that two was told
        // it loses the activation (0) to one; the low word names the gaining child and the high
        // word the losing one.
        activations().push_back(title(hwnd) + ":" + std::to_string(wParam) + " " +
                                title(LOWORD(lParam)) + "/" + title(HIWORD(lParam)));
        return 0;
    }
    return DefMDIChildProc(hwnd, message, wParam, lParam);
}

// The program's main loop: the MDI keys first, then translation and dispatch.
void run_main_loop() {
    MSG msg{};
    // The queue is emptied before each look for input, and a look that finds nothing ends the
    // loop. A test can therefore push a key, call this and check the result, where a GetMessage
    // loop would wait for more.
    do {
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            // A key taken here must not be dispatched as well, or the active child would also
            // receive it.
            if (!TranslateMDISysAccel(client, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    } while (zirt::platform::look_for_input_now());
}

// The window list: the entries of a menu from the first numbered one on, "id text" with "*" for
// the checked one.
std::vector<std::string> listed(HMENU menu) {
    std::vector<std::string> entries;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        UINT id = GetMenuItemID(menu, i);
        // 0xFFFF is the answer for an entry without a command id, such as the separator before the
        // list. It is above 1000, so it needs its own test.
        if (id < 1000 || id == 0xFFFF) {
            continue;
        }
        char text[64] = {};
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        bool checked = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED;
        entries.push_back(std::to_string(id) + " " + text + (checked ? "*" : ""));
    }
    return entries;
}

RECT place_of(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    POINT corner{rect.left, rect.top};
    // One corner is converted and the size added back. With left 109, right 289 and a converted x
    // of 100, the right edge becomes 100 + 289 - 109 = 280.
    ScreenToClient(client, &corner);
    return {corner.x, corner.y, corner.x + rect.right - rect.left,
            corner.y + rect.bottom - rect.top};
}

// Each test gets a new fixture object, and with it a new TestUser and new menus. The activation
// log and the client handle are globals and have to be reset by hand.
class Mdi : public ::testing::Test {
  protected:
    void SetUp() override {
        activations().clear();
        HINSTANCE instance = zirt::platform::program_instance();
        // The menus must be registered under the instance before LoadMenu can find them by name.
        zirt::platform::register_resource_set(instance, {{}, MENUS, {}});
        WNDCLASS frameClass{};
        frameClass.lpfnWndProc = frame_proc;
        frameClass.lpszClassName = "FRAME";
        frameClass.hInstance = instance;
        RegisterClass(&frameClass);
        // The copy carries the instance over; the procedure and the name are what differ.
        WNDCLASS docClass = frameClass;
        docClass.lpfnWndProc = doc_proc;
        docClass.lpszClassName = "DOC";
        RegisterClass(&docClass);
        frameMenu = LoadMenu(instance, "FRAME");
        docMenu = LoadMenu(instance, "DOC");
        // Maximized, the frame follows the terminal's size; 400 x 300 is the size it has when
        // restored.
        frame = CreateWindow("FRAME", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MAXIMIZE, 0, 0,
                             400, 300, 0, frameMenu, instance, nullptr);
        SetActiveWindow(frame);
        user.run_until_idle();
    }
    void TearDown() override {
        DestroyWindow(frame);
        // The frame's own menu goes with the frame, but docMenu is not attached to a window and
        // has to be destroyed separately.
        DestroyMenu(docMenu);
        client = 0;
    }
    HWND create(const char* name, DWORD style = 0, int x = CW_USEDEFAULT, int y = 0,
                int cx = CW_USEDEFAULT, int cy = 0) {
        MDICREATESTRUCT request{"DOC", name, zirt::platform::program_instance(), x, y, cx, cy,
                                style, 0};
        // SendMessage returns after the client has handled the request, so the local structure
        // outlives its use. Running until idle then lets the painting and activation that follow
        // finish before the test looks.
        auto hwnd = static_cast<HWND>(
            SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&request)));
        user.run_until_idle();
        return hwnd;
    }
    HWND active() { return static_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)); }

    TestUser user;
    HMENU frameMenu = 0, docMenu = 0;
    HWND frame = 0;
};

TEST_F(Mdi, TheClientFillsTheFrameAndListsItsChildrenNumberedFromTheFirstId) {
    RECT frameClient{}, clientRect{};
    GetClientRect(frame, &frameClient);
    GetClientRect(client, &clientRect);
    EXPECT_EQ(clientRect.right, frameClient.right);
    EXPECT_EQ(clientRect.bottom, frameClient.bottom);
    HWND one = create("one"), two = create("two"), three = create("three");
    HMENU list = GetSubMenu(frameMenu, 0);
    EXPECT_EQ(listed(list),
              (std::vector<std::string>{"1000 &1 one", "1001 &2 two", "1002 &3 three*"}));
    EXPECT_EQ(GetMenuItemCount(list), 2 + 1 + 3);  // a separator before the list
    EXPECT_EQ(active(), three);
    // Destroying the middle child closes the gap in the numbering: three goes from id 1002 to
    // 1001, and its list digit from 3 to 2.
    SendMessage(client, WM_MDIDESTROY, two, 0);
    EXPECT_FALSE(IsWindow(two));
    EXPECT_EQ(GetDlgCtrlID(three), 1001);
    EXPECT_EQ(listed(list), (std::vector<std::string>{"1000 &1 one", "1001 &2 three*"}));
    // This is what choosing the first list entry sends: the id goes to the frame, and the default
    // frame procedure has the client activate that child.
    SendMessage(frame, WM_COMMAND, 1000, 0);
    EXPECT_EQ(active(), one);
    EXPECT_EQ(listed(list), (std::vector<std::string>{"1000 &1 one*", "1001 &2 three"}));
    // The list has to follow a new title by itself, with no message to the client in between.
    SetWindowText(three, "renamed");
    EXPECT_EQ(listed(list), (std::vector<std::string>{"1000 &1 one*", "1001 &2 renamed"}));
}

TEST_F(Mdi, TheChildLosingActivationHearsFirstThenTheOneGainingIt) {
    HWND one = create("one");
    HWND two = create("two");
    activations().clear();
    SendMessage(client, WM_MDIACTIVATE, one, 0);
    EXPECT_EQ(activations(), (std::vector<std::string>{"two:0 one/two", "one:1 one/two"}));
    // The focus may be on the activated child itself or on a window inside it.
    EXPECT_TRUE(IsChild(one, GetFocus()) || GetFocus() == one);
    activations().clear();
    SendMessage(client, WM_MDIDESTROY, one, 0);
    // The child being destroyed still hears that it loses the activation, while its title can
    // still be read.
    EXPECT_EQ(activations(), (std::vector<std::string>{"one:0 two/one", "two:1 two/one"}));
    activations().clear();
    SendMessage(two, WM_CLOSE, 0, 0);  // the default processing asks the client
    // With the last child gone nobody gains the activation, so there is one entry and its gaining
    // side is "0".
    EXPECT_EQ(activations(), (std::vector<std::string>{"two:0 0/two"}));
    EXPECT_FALSE(IsWindow(two));
    EXPECT_EQ(active(), 0);
}

TEST_F(Mdi, SetMenuSwitchesTheBarAndMovesTheWindowList) {
    create("one");
    HMENU docWindow = GetSubMenu(docMenu, GetMenuItemCount(docMenu) - 2);
    // The low word is the new bar and the high word the popup that is to hold the window list; the
    // answer is the bar used before.
    LRESULT old = SendMessage(client, WM_MDISETMENU, 0, MAKELONG(docMenu, docWindow));
    DrawMenuBar(frame);
    EXPECT_EQ(old, frameMenu);
    EXPECT_EQ(GetMenu(frame), docMenu);
    EXPECT_EQ(user.screen_row(0).substr(0, 15), " File  Window  ");
    EXPECT_EQ(listed(docWindow), std::vector<std::string>{"1000 &1 one*"});
    EXPECT_TRUE(listed(GetSubMenu(frameMenu, 0)).empty());
    // The separator leaves with the list, which brings File back to its own two items.
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(frameMenu, 0)), 2);
    SendMessage(client, WM_MDISETMENU, 0, MAKELONG(frameMenu, GetSubMenu(frameMenu, 0)));
    EXPECT_EQ(user.screen_row(0).substr(0, 15), " File          ");
    EXPECT_EQ(GetMenuItemCount(docWindow), 1);
    DestroyMenu(docMenu);  // the frame's menu now; docMenu is not attached
    // Keeps TearDown from passing on the handle of a menu already destroyed.
    docMenu = 0;
}

TEST_F(Mdi, CascadeTileAndIconsPlaceTheChildren) {
    HWND one = create("one", 0, 0, 0, 200, 100);
    HWND two = create("two", 0, 0, 0, 200, 100);
    HWND three = create("three", 0, 0, 0, 200, 100);
    RECT area{};
    GetClientRect(client, &area);
    // Each step of the cascade is two columns right and one row down, 18 x 16 pixels, so the third
    // child starts at 36, 32.
    SendMessage(client, WM_MDICASCADE, 0, 0);
    EXPECT_EQ(place_of(one).left, 0);
    EXPECT_EQ(place_of(two).top, 16);
    EXPECT_EQ(place_of(three).left, 36);  // the active one last
    EXPECT_EQ(place_of(three).top, 32);
    EXPECT_EQ(place_of(three).bottom, area.bottom);

    // Three children tile as full-width rows, each a third of the client's height.
    SendMessage(client, WM_MDITILE, 0, 0);
    EXPECT_EQ(place_of(one).top, 0);
    EXPECT_EQ(place_of(two).top, area.bottom / 3);
    EXPECT_EQ(place_of(three).bottom, area.bottom);
    EXPECT_EQ(place_of(three).right, area.right);

    // One child is minimized by a direct call and the other by its system command; both have to
    // end up in the same icon row, side by side.
    ShowWindow(one, SW_MINIMIZE);
    SendMessage(two, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(place_of(one).top, area.bottom - 16);
    EXPECT_EQ(place_of(two).top, area.bottom - 16);
    EXPECT_NE(place_of(one).left, place_of(two).left);
    SendMessage(client, WM_MDITILE, 0, 0);
    EXPECT_EQ(place_of(three).bottom, area.bottom - 16);  // the icons keep their row
    SendMessage(client, WM_MDIRESTORE, one, 0);
    EXPECT_FALSE(IsIconic(one));
    // With one restored, its place in the row is free and the remaining icon moves to the left
    // end.
    SendMessage(client, WM_MDIICONARRANGE, 0, 0);
    EXPECT_EQ(place_of(two).left, 0);
}

TEST_F(Mdi, AMaximizedChildKeepsTheOthersMaximizedAndJoinsTheFrameTitle) {
    HWND one = create("one", WS_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(one));
    // The second child does not ask to be maximized. It takes that state from the active child,
    // which gives it up.
    HWND two = create("two");
    EXPECT_TRUE(IsZoomed(two));
    EXPECT_FALSE(IsZoomed(one));
    SendMessage(client, WM_MDIACTIVATE, one, 0);
    EXPECT_TRUE(IsZoomed(one));
    EXPECT_FALSE(IsZoomed(two));
    ShowWindow(frame, SW_RESTORE);
    EXPECT_NE(user.screen_row(0).find(" Frame - [one] "), std::string::npos);
    // Once the child is restored, its title leaves the frame's caption.
    SendMessage(client, WM_MDIRESTORE, one, 0);
    EXPECT_EQ(user.screen_row(0).find("[one]"), std::string::npos);
}

TEST_F(Mdi, CtrlF6ActivatesTheNextAndCtrlF4ClosesTheActiveChild) {
    HWND one = create("one");
    HWND two = create("two");
    // VK_F1 + 5 is F6. With two active, the next child after the last is the first again.
    user.backend().push_key({VK_F1 + 5, false, MOD_CTRL, {}});
    run_main_loop();
    EXPECT_EQ(active(), one);
    user.backend().push_key({VK_F4, false, MOD_CTRL, {}});
    run_main_loop();
    EXPECT_FALSE(IsWindow(one));
    EXPECT_EQ(active(), two);
    // Plain F4 is not an MDI key; it goes through translation and dispatch and closes nothing.
    user.backend().push_key({VK_F4, false, 0, {}});  // without Ctrl
    run_main_loop();
    EXPECT_TRUE(IsWindow(two));
}

TEST_F(Mdi, APersonActivatesMovesSizesAndMinimizesChildren) {
    // The two lie side by side, 20 columns by 5 rows each: one takes columns 0 to 19 of the client
    // and two takes 30 to 49.
    HWND one = create("one", 0, 0, 0, 20 * 9, 5 * 16);
    HWND two = create("two", 0, 30 * 9, 0, 20 * 9, 5 * 16);
    ASSERT_EQ(active(), two);
    RECT onScreen{};
    GetWindowRect(one, &onScreen);
    // The mouse helpers take screen cells, so the window's pixel corner is divided by the cell
    // size.
    int left = static_cast<int>(onScreen.left / 9), top = static_cast<int>(onScreen.top / 16);
    user.click_cell(left + 3, top + 2);
    EXPECT_EQ(active(), one);
    user.drag_cells(left + 5, top, left + 8, top + 2);  // by the caption
    EXPECT_EQ(place_of(one).left, 3 * 9);
    EXPECT_EQ(place_of(one).top, 2 * 16);
    // After the move the window starts at left + 3, top + 2, so its last cell is 19 columns and 4
    // rows further. Dragging that by 5 columns and 2 rows makes 20 x 5 into 25 x 7.
    user.drag_cells(left + 3 + 19, top + 2 + 4, left + 3 + 24, top + 2 + 6);  // the corner
    EXPECT_EQ(place_of(one).right - place_of(one).left, 25 * 9);
    EXPECT_EQ(place_of(one).bottom - place_of(one).top, 7 * 16);
    // Its window menu by keyboard: Alt+"-", then Size and Move by their letters, then Minimize.
    RECT before = place_of(one);
    user.backend().push_key({0xBD, false, MOD_ALT, "-"});
    for (int key : {int{'S'}, VK_RIGHT, VK_DOWN, VK_RETURN}) {
        user.queue_press(key);
    }
    user.backend().push_key({0xBD, false, MOD_ALT, "-"});
    for (int key : {int{'M'}, VK_LEFT, VK_RETURN}) {
        user.queue_press(key);
    }
    user.run_until_idle();
    // Sizing adds a column at the right and a row at the bottom; moving then shifts everything one
    // column left. The left edge is 9 less, the right edge is + 9 - 9 and so unchanged, and the
    // bottom is 16 more.
    EXPECT_EQ(place_of(one).left, before.left - 9);
    EXPECT_EQ(place_of(one).right, before.right);
    EXPECT_EQ(place_of(one).bottom, before.bottom + 16);
    user.backend().push_key({0xBD, false, MOD_ALT, "-"});
    user.queue_press('N');
    user.run_until_idle();
    EXPECT_TRUE(IsIconic(one));
}

// A smaller terminal: the maximized frame and its client follow it; a restored child the client no
// longer holds moves back into it with its size, a maximized one fills it, and the icons line up
// along its new bottom. Growing again moves nothing back.
TEST_F(Mdi, ChildrenStayInTheClientWhenTheTerminalShrinks) {
    // Reaches to column 70 and row 18, well outside the 40 x 12 terminal that follows.
    HWND far = create("far", 0, 50 * 9, 12 * 16, 20 * 9, 6 * 16);
    HWND icon = create("icon", 0, 0, 0, 20 * 9, 6 * 16);
    ShowWindow(icon, SW_MINIMIZE);
    user.backend().resize({40, 12});
    user.run_until_idle();
    RECT area{};
    GetClientRect(client, &area);
    EXPECT_EQ(area.right, 40 * 9);
    RECT place = place_of(far);
    // The child moves just far enough: its right and bottom edges end on those of the client.
    EXPECT_EQ(place.right, area.right);
    EXPECT_EQ(place.bottom, area.bottom);
    EXPECT_EQ(place.right - place.left, 20 * 9);
    EXPECT_EQ(place_of(icon).bottom, area.bottom);
    EXPECT_NE(user.screen().find("─ far ─"), std::string::npos) << user.screen();

    HWND big = create("big", WS_MAXIMIZE);
    user.backend().resize({60, 20});
    user.run_until_idle();
    GetClientRect(client, &area);
    RECT inside{};
    GetClientRect(big, &inside);
    EXPECT_EQ(inside.right, area.right);
    EXPECT_EQ(inside.bottom, area.bottom);
    // Restoring big ends the maximized state, so the place of far can be compared with the one it
    // had in the small terminal.
    SendMessage(client, WM_MDIRESTORE, big, 0);
    EXPECT_EQ(place_of(far).left, place.left);
}

// An 80 x 24 screen with a maximized frame and a maximized child laid out as a session window
// lays out its panes: the output pane keeps 16 rows of text, the strip one row and the input pane
// two.
TEST_F(Mdi, AMaximizedChildInAMaximizedFrameLeavesRoomForTheSessionLayout) {
    HWND child = create("session", WS_MAXIMIZE);
    RECT area{};
    GetClientRect(child, &area);
    LONG w = area.right, h = area.bottom;
    // A sixth of the height is the unit. If h were 352, u would be 58: output from 5 to 285, the
    // strip from 285 to 290 and input from 290 to 343.
    LONG u = h / 6;
    DWORD pane = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE;
    HWND output = CreateWindow("EDIT", "", pane, 5, 5, w - 10, 5 * u - 10, child, 220, 0, nullptr);
    HWND input = CreateWindow("EDIT", "", pane, 5, 5 * u, w - 10, u - 5, child, 210, 0, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HDC dc = GetDC(child);
    RECT strip{5, 5 * u - 5, w - 5, 5 * u};
    FillRect(dc, &strip, red);
    ReleaseDC(child, dc);
    DeleteObject(red);
    const zirt::display::CellGrid& grid = zirt::platform::draw_screen_now();
    int redRows = 0;
    // Looks down column 40, which crosses the strip. The strip is 5 pixels high, less than a cell,
    // and still has to show as exactly one row.
    for (int row = 0; row < 24; ++row) {
        redRows += grid.at(40, row).style.background == zirt::display::Color::Red ? 1 : 0;
    }
    EXPECT_EQ(redRows, 1);
    // Rows of text as shown: the client area's edges rounded to the nearest cell boundary.
    auto text_rows = [](HWND edit) {
        RECT inside{};
        GetClientRect(edit, &inside);
        POINT top{0, 0}, bottom{0, inside.bottom};
        ClientToScreen(edit, &top);
        ClientToScreen(edit, &bottom);
        // Adding 8 before dividing rounds to the nearest boundary: 20 becomes row 1 and 24 becomes
        // row 2. An area from 5 to 37 counts as 2 - 0 = 2 rows.
        return (bottom.y + 8) / 16 - (top.y + 8) / 16;
    };
    EXPECT_GE(text_rows(output), 16);
    EXPECT_GE(text_rows(input), 2);
}

}  // namespace
}  // namespace zirt::testing
