/*
 * Opens sessions through SessionHarness and checks what a new record holds, how its panes behave
 * and what is left once it is gone. The leak checks compare the platform's counts of live global
 * blocks and procedure instances before and after, so where each count is taken decides what it
 * covers. The low-memory tests arm a chosen allocation to fail before open() and use the backend's
 * idle handler to see whether a warning box came up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/user/test_seams.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "support/session_harness.h"

namespace zirt::testing {
namespace {

TEST(SessionRecord, CreationBuildsThePanesAndTheCopies) {
    SessionHarness harness("Hero", "");
    ASSERT_TRUE(harness.open());
    Session* session = harness.session();
    ASSERT_NE(session, nullptr);
    EXPECT_NE(session->socket, -1);  // connected by the second half
    // Compares the whole status word, so any further bit set during creation fails here too.
    EXPECT_EQ(session->status, STATUS_CONNECTED);
    EXPECT_STREQ(session->characterName, "Hero");
    ASSERT_NE(session->password, nullptr);  // an empty password is an empty copy, not null
    EXPECT_STREQ(session->password, "");
    EXPECT_EQ(GetDlgCtrlID(session->hwndOutput), OUTPUT_PANE_ID);
    EXPECT_EQ(GetDlgCtrlID(session->hwndInput), INPUT_PANE_ID);
    EXPECT_EQ(session_from_pane(session->hwndInput), session);
    EXPECT_EQ(GetFocus(), session->hwndInput);
    EXPECT_EQ(GlobalSize(session->editHeap), EDIT_HEAP_SIZE);
}

// Files dropped on the input pane reach it; the output pane takes none.
TEST(SessionRecord, TheInputPaneAcceptsDroppedFiles) {
    SessionHarness harness("Hero", "");
    ASSERT_TRUE(harness.open());
    Session* session = harness.session();
    // Static because the lambda below must convert to a plain window procedure and so cannot
    // capture a local; cleared because a static keeps its contents when the test is repeated in
    // one process.
    static std::vector<HWND> droppedOn;
    droppedOn.clear();
    // Stands in for both panes' procedures. It finishes the drop itself and hands everything else
    // straight to the edit class, so the session's own pane procedures see none of it.
    auto record_drop = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        Session* owner = session_from_pane(hwnd);
        if (message == WM_DROPFILES) {
            droppedOn.push_back(hwnd);
            DragFinish(static_cast<HDROP>(wParam));
            return 0;
        }
        return CallWindowProc(owner->editClassProc, hwnd, message, wParam, lParam);
    };
    // The unary plus turns the lambda into a function pointer, which the cast needs.
    SetWindowLong(session->hwndInput, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+record_drop));
    SetWindowLong(session->hwndOutput, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+record_drop));
    RECT input{};
    GetWindowRect(session->hwndInput, &input);
    RECT output{};
    GetWindowRect(session->hwndOutput, &output);
    // Drops are placed in character cells of 9 by 16 pixels, while the window rectangles are in
    // pixels: a left edge at 90 gives column 10, and the 2 added moves the point inside the pane.
    harness.user().backend().push_drop({"/tmp/a.txt"}, static_cast<int>(output.left / 9) + 2,
                                       static_cast<int>(output.top / 16) + 2);
    harness.user().backend().push_drop({"/tmp/b.txt"}, static_cast<int>(input.left / 9) + 2,
                                       static_cast<int>(input.top / 16) + 1);
    harness.run();
    // Comparing the whole list also proves that the earlier drop on the output pane was not
    // delivered to it.
    EXPECT_EQ(droppedOn, std::vector<HWND>{session->hwndInput});
    // The session's own procedures go back before destruction; put them back as they were.
    SetWindowLong(session->hwndInput, GWL_WNDPROC,
                  reinterpret_cast<LONG_PTR>(session->inputPaneProc));
    SetWindowLong(session->hwndOutput, GWL_WNDPROC,
                  reinterpret_cast<LONG_PTR>(session->outputPaneProc));
}

TEST(SessionRecord, PanesTakeTheSendFont) {
    SessionHarness harness("Hero", "");
    // Set before open(), since the panes are given the font while they are created.
    sendFont = 0x1234;
    ASSERT_TRUE(harness.open());
    EXPECT_EQ(SendMessage(harness.session()->hwndOutput, WM_GETFONT, 0, 0), 0x1234);
    EXPECT_EQ(SendMessage(harness.session()->hwndInput, WM_GETFONT, 0, 0), 0x1234);
    sendFont = 0;
}

TEST(SessionRecord, DestroyReleasesEverythingItOwns) {
    // Counted before the harness exists and compared after its scope ends, so its teardown is
    // included.
    unsigned blocks = zirt::platform::live_global_blocks();
    unsigned instances = zirt::platform::live_proc_instances();
    {
        SessionHarness harness("Hero", "pw");
        ASSERT_TRUE(harness.open());
        Session* session = harness.session();
        session->logFile = _lcreat("session.log", 0);
        session->recordFile = _lcreat("record.txt", 0);
        DestroyWindow(harness.window());
        // Checked while the harness still lives, so destroying the window must itself have closed
        // both files.
        EXPECT_EQ(zirt::platform::open_dos_files(), 0u);
    }
    EXPECT_EQ(zirt::platform::live_global_blocks(), blocks);
    EXPECT_EQ(zirt::platform::live_proc_instances(), instances);
}

// Each allocation of creation that can fail, answered as a person answers the warning: the box
// says "Insufficient memory" under the character's name, and the window goes.
TEST(SessionRecord, InsufficientMemoryExitsWarnAndLeaveNothingBehind) {
    // Starts at 2 because the first allocation is the record's own, whose failure shows no box.
    for (unsigned nth : {2u, 3u, 4u, 5u}) {
        unsigned blocks = 0;
        std::string screen;
        {
            SessionHarness harness("Hero", "pw");
            // Taken after the harness is built, so the comparison covers only what the failed
            // open() allocated.
            blocks = zirt::platform::live_global_blocks();
            // Copies the screen while the box is up, then presses Return, without which the box
            // would keep open() waiting.
            harness.user().backend().set_idle_handler([&screen](zirt::display::HeadlessBackend& b) {
                screen = zirt::platform::draw_screen_now().text();
                b.push_key({VK_RETURN, false, 0, "\r"});
            });
            zirt::platform::fail_nth_global_alloc(nth);
            EXPECT_FALSE(harness.open()) << nth;
            zirt::platform::fail_nth_global_alloc(0);
            EXPECT_EQ(zirt::platform::live_global_blocks(), blocks) << nth;
        }
        EXPECT_NE(screen.find("Insufficient memory"), std::string::npos) << nth;
        EXPECT_NE(screen.find("Hero"), std::string::npos) << nth;
    }
}

TEST(SessionRecord, NoMemoryForTheRecordFailsSilently) {
    SessionHarness harness("Hero", "");
    bool asked = false;
    // The key is pushed even though no box is expected: should one appear, it is dismissed and the
    // test fails on the flag instead of hanging.
    harness.user().backend().set_idle_handler([&asked](zirt::display::HeadlessBackend& b) {
        asked = true;
        b.push_key({VK_RETURN, false, 0, "\r"});
    });
    zirt::platform::fail_nth_global_alloc(1);
    EXPECT_FALSE(harness.open());
    EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace zirt::testing
