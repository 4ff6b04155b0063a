// The frame as a player uses it: the menu bar that follows the active session window, Echo Sends
// in both menus, the program-wide log, Close All and the way out.
#include "shell/frame_window.h"

#include <gtest/gtest.h>

#include "program_windows.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "shell_fixture.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;

// Looks the item up by its command, so its position in the menu doesn't matter, and masks out the
// other state bits.
bool checked(HMENU menu, UINT item) {
    return (GetMenuState(menu, item, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// Reads the bar as drawn on the screen's top row, which also shows whether a menu change was
// repainted.
std::string menu_bar(TestUser& user) {
    return user.screen_row(0);
}

// Opens a popup of the menu bar with its letter, keeps the screen, and closes it again.
std::string popup_screen(ProgramWindows& program, char letter) {
    std::string seen;
    // The step is queued before the key press because the open menu runs its own loop, and press()
    // returns only once the menu is closed. The first Escape closes the popup and the second
    // leaves the menu bar.
    program.answers().then([&](TestUser& user) {
        seen = user.screen();
        user.queue_press(VK_ESCAPE);
        user.queue_press(VK_ESCAPE);
    });
    program.user().press(letter, MOD_ALT);
    return seen;
}

TEST(FrameWindow, TheMenuBarFollowsTheActiveSessionWindow) {
    ProgramWindows program;
    EXPECT_EQ(menu_bar(program.user()).find("Window"), std::string::npos);
    HWND hero = program.open_session("Hero");
    HWND villain = program.open_session("Villain");
    ASSERT_NE(hero, 0);
    ASSERT_NE(villain, 0);
    EXPECT_EQ(GetMenu(hwndFrame), sessionMenu);
    std::string window = popup_screen(program, 'W');
    EXPECT_NE(window.find("Close All"), std::string::npos) << window;
    EXPECT_NE(window.find("1 Hero"), std::string::npos) << window;
    EXPECT_NE(window.find("2 Villain"), std::string::npos) << window;
    // CMD_CLOSE acts on the active window, so Hero is brought forward first to make it the one
    // that closes.
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, hero, 0);
    program.run();
    EXPECT_EQ(GetMenu(hwndFrame), sessionMenu);
    SendMessage(hwndFrame, WM_COMMAND, CMD_CLOSE, 0);
    program.run();
    EXPECT_FALSE(IsWindow(hero));
    // Villain is still open, so the session menu stays; only closing the last session window
    // brings the frame's own menu back.
    EXPECT_EQ(GetMenu(hwndFrame), sessionMenu);
    SendMessage(hwndFrame, WM_COMMAND, CMD_CLOSE, 0);
    program.run();
    EXPECT_EQ(GetMenu(hwndFrame), frameMenu);
    std::string file = popup_screen(program, 'F');
    // Searching for "Close" rules out "Close All" as well.
    EXPECT_EQ(file.find("Close"), std::string::npos) << file;
    EXPECT_NE(file.find("Open Log"), std::string::npos) << file;
}

TEST(FrameWindow, EchoSendsKeepsOneStateInBothMenus) {
    ProgramWindows program;
    EXPECT_TRUE(checked(frameMenu, CMD_ECHO_SENDS));
    HWND hero = program.open_session("Hero");
    // Queued for the File popup, where the letter picks Echo Sends; the setting starts on, so this
    // turns it off.
    program.answers().type("e");
    program.user().press('F', MOD_ALT);
    EXPECT_EQ(echo_sends, 0);
    EXPECT_FALSE(checked(sessionMenu, CMD_ECHO_SENDS));
    program.user().type("north");
    program.user().press(VK_RETURN);
    // With the echo off, the sent line leaves no trace in the output pane.
    EXPECT_EQ(ProgramWindows::output(hero), "");
    SendMessage(hwndFrame, WM_COMMAND, CMD_CLOSE, 0);
    program.run();
    EXPECT_EQ(GetMenu(hwndFrame), frameMenu);
    // The item was switched in the session menu, so the frame's menu shows the change only if both
    // are kept in step.
    EXPECT_FALSE(checked(frameMenu, CMD_ECHO_SENDS));
    std::string file = popup_screen(program, 'F');
    EXPECT_EQ(file.find("✓"), std::string::npos) << file;
}

TEST(FrameWindow, CloseAllKeepsTheMaximizeSettingForTheNextWindow) {
    ProgramWindows program;
    HWND hero = program.open_session("Hero");
    program.open_session("Villain");
    SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, hero, 0);
    program.run();
    EXPECT_EQ(sessionMaximize, 1);
    SendMessage(hwndFrame, WM_COMMAND, CMD_CLOSE_ALL, 0);
    program.run();
    EXPECT_EQ(GetWindow(hwndMDIClient, GW_CHILD), 0);
    // Closing the maximized windows must not count as the player restoring them, or the next
    // window would open at normal size.
    EXPECT_EQ(sessionMaximize, 1);
    HWND next = program.open_session("Next");
    EXPECT_TRUE(IsZoomed(next));
}

TEST(FrameWindow, WindowCommandsArrangeTheSessionWindows) {
    ProgramWindows program;
    HWND hero = program.open_session("Hero");
    HWND villain = program.open_session("Villain");
    SendMessage(hwndFrame, WM_COMMAND, CMD_TILE, 0);
    program.run();
    RECT a{};
    RECT b{};
    GetWindowRect(hero, &a);
    GetWindowRect(villain, &b);
    // Two rectangles are apart if one ends where the other begins, or earlier, on at least one
    // axis, so tiling side by side and stacked both pass.
    EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top);
    // Both tiled windows show their text.
    display_text(ProgramWindows::session(hero), "from hero", true);
    display_text(ProgramWindows::session(villain), "from villain", true);
    std::string screen = program.user().screen();
    EXPECT_NE(screen.find("from hero"), std::string::npos) << screen;
    EXPECT_NE(screen.find("from villain"), std::string::npos) << screen;
    SendMessage(hwndFrame, WM_COMMAND, CMD_CASCADE, 0);
    program.run();
    GetWindowRect(hero, &a);
    GetWindowRect(villain, &b);
    EXPECT_NE(a.left, b.left);
    // Arranging icons concerns minimized windows, so one is made first; it must still be minimized
    // afterwards.
    ShowWindow(hero, SW_MINIMIZE);
    SendMessage(hwndFrame, WM_COMMAND, CMD_ARRANGE_ICONS, 0);
    program.run();
    EXPECT_TRUE(IsIconic(hero));
}

TEST(FrameWindow, OpenLogClosesThePreviousLogBeforeAskingAndStopLogClosesIt) {
    ProgramWindows program;
    HWND hero = program.open_session("Hero");
    // SendMessage returns only when the dialogs are done, so the file name and the "y" for the
    // question after it are queued beforehand.
    program.answers().type("first.log\r").type("y");
    SendMessage(hwndFrame, WM_COMMAND, CMD_OPEN_LOG, 0);
    ASSERT_NE(globalLogFile, 0);
    display_text(ProgramWindows::session(hero), "one", true);
    bool closedFirst = false;
    program.answers()
        .then([&](TestUser& user) {
            // Evaluated while the second dialog is still up: the first log must already be closed,
            // with its line in the file, before a new name is given.
            closedFirst = globalLogFile == 0 && read_file("first.log") == "one\r\n";
            user.queue_type("second.log\r");
        })
        .type("y");
    SendMessage(hwndFrame, WM_COMMAND, CMD_OPEN_LOG, 0);
    EXPECT_TRUE(closedFirst);
    display_text(ProgramWindows::session(hero), "two", true);
    SendMessage(hwndFrame, WM_COMMAND, CMD_STOP_LOG, 0);
    EXPECT_EQ(globalLogFile, 0);
    EXPECT_EQ(read_file("second.log"), "two\r\n");
    // Cancelled: no log remains.
    program.answers().press(VK_ESCAPE);
    SendMessage(hwndFrame, WM_COMMAND, CMD_OPEN_LOG, 0);
    EXPECT_EQ(globalLogFile, 0);
}

// Chosen again while the Open dialog is up (its loop runs the frame's commands), Open does nothing:
// one dialog, one Escape.
TEST(FrameWindow, OpenIsRefusedWhileAnOpenIsUnderWay) {
    ProgramWindows program;
    int dialogs = 0;
    program.answers().type("o").then([&](TestUser& user) {
        dialogs += user.screen().find("Character name:") != std::string::npos;
        // Posted, not sent, so that the dialog's own loop picks the command up while the first
        // Open is still under way.
        PostMessage(hwndFrame, WM_COMMAND, CMD_OPEN, 0);
        user.queue_press(VK_ESCAPE);
    });
    program.user().press('F', MOD_ALT);
    EXPECT_EQ(dialogs, 1);
    // The flag must be cleared after a cancelled dialog too, or every later Open would be refused.
    EXPECT_EQ(openInProgress, 0);
    EXPECT_EQ(GetWindow(hwndMDIClient, GW_CHILD), 0);
}

TEST(FrameWindow, AboutComesFromTheHelpMenu) {
    ProgramWindows program;
    program.answers().type("a").then(acknowledge_box("About ZIRT(tm)", "version 0.1k"));
    program.user().press('H', MOD_ALT);
    // No steps left proves that the box came up; without this the test would pass even if nothing
    // had opened.
    EXPECT_EQ(program.answers().steps_left(), 0u);
}

TEST(FrameWindow, TheFramesPlaceFollowsItsMovesAndSizes) {
    ProgramWindows program;
    // The moves must be made in the normal state, because a maximized frame doesn't record its
    // width and height.
    ShowWindow(hwndFrame, SW_RESTORE);
    MoveWindow(hwndFrame, 90, 32, 450, 320, TRUE);
    program.run();
    EXPECT_EQ(appMaximize, 0);
    EXPECT_EQ(appPosition.left, 90);
    EXPECT_EQ(appPosition.top, 32);
    EXPECT_EQ(appPosition.width, 450);
    EXPECT_EQ(appPosition.height, 320);
    ShowWindow(hwndFrame, SW_MAXIMIZE);
    program.run();
    RECT maximized{};
    GetWindowRect(hwndFrame, &maximized);
    EXPECT_EQ(appMaximize, 1);
    EXPECT_EQ(appPosition.left, maximized.left);
    EXPECT_EQ(appPosition.top, maximized.top);
    // Maximizing updates the recorded left and top but keeps 450 by 320, the size from before.
    EXPECT_EQ(appPosition.width, 450);
    EXPECT_EQ(appPosition.height, 320);
}

// Exit closes every session window (each log closed with its text), then the frame; the main
// loop ends and the settings are saved.
TEST(FrameWindow, ExitWithThreeSessionsClosesThemAllAndSavesTheSettings) {
    ProgramWindows program;
    for (const char* name : {"Ann", "Bob", "Cid"}) {
        HWND window = program.open_session(name);
        ASSERT_NE(window, 0);
        // Each new session's input pane gets the focus so that the typed line opens that session's
        // own log.
        SetFocus(ProgramWindows::session(window)->hwndInput);
        // The semicolons separate commands: for Ann, the line opens Ann.log and then writes the
        // note "bye" into it.
        program.user().type(std::string(";log ") + name + ".log;note bye");
        program.user().press(VK_RETURN);
    }
    // Maximizes a session window so that the saved settings have a maximize=1 to show.
    SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, GetWindow(hwndMDIClient, GW_CHILD), 0);
    program.run();
    EXPECT_EQ(program.exit_by_menu(), 0);
    EXPECT_EQ(hwndFrame, 0);
    // No file may stay open after the exit, neither a log nor the settings.
    EXPECT_EQ(zirt::platform::open_dos_files(), 0u);
    for (const char* name : {"Ann", "Bob", "Cid"}) {
        // The whole content is compared, so a lost note or any extra line written while closing
        // would fail here.
        EXPECT_EQ(read_file(std::string(name) + ".log"), std::string(name) + "!> bye\r\n");
    }
    std::string settings = settings_file();
    EXPECT_NE(settings.find("[SessionWindow]\r\nposition="), std::string::npos) << settings;
    EXPECT_NE(settings.find("maximize=1"), std::string::npos) << settings;
}

}  // namespace
}  // namespace zirt::testing
