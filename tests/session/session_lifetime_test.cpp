#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/api.h"
#include "session/receive_path.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"
#include "support/session_harness.h"
#include "support/test_session_window.h"

namespace zirt::testing {
namespace {

constexpr UINT CLOSE_SESSION = WM_USER + 50;
constexpr UINT COUNT_ME = WM_USER + 51;
int counted = 0;

// A window that closes the session window when told to, as Close or `term` would from a message
// dispatched by the session's own pump.
LRESULT closer_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CLOSE_SESSION) {
        DestroyWindow(static_cast<HWND>(wParam));
        return 0;
    }
    if (message == COUNT_ME) {
        ++counted;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class SessionLifetime : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.open());
        harness.connect();
        WNDCLASS info{};
        info.lpfnWndProc = closer_proc;
        info.lpszClassName = "CLOSER";
        RegisterClass(&info);
        closer = CreateWindow("CLOSER", "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    }
    SessionHarness harness{"Hero", ""};
    HWND closer = 0;
};

// The session window is destroyed by a message that the pump dispatches between two lines of a
// bare-LF chunk: the remaining lines are neither shown nor matched, and nothing reads the freed
// record (AddressSanitizer watches). The program-wide log shows what was shown.
TEST_F(SessionLifetime, DestroyedFromInsideThePumpInTheMiddleOfAChunk) {
    HWND session = harness.window();
    harness.host_sends("first\n");  // decides for a bare-LF host
    globalLogFile = _lcreat("all.log", 0);
    onOutputChange = [&] {
        if (harness.output_text().ends_with("second\r\n")) {
            PostMessage(closer, CLOSE_SESSION, session, 0);
        }
    };
    // A message for the first line's pump shows that line first (the lines of a read are
    // otherwise shown together, once nothing can look at the pane before).
    onSocketEvent = [](HWND, WORD event) {
        if (event == FD_READ) {
            PostMessage(0, WM_NULL, 0, 0);
        }
    };
    unsigned blocks = zirt::platform::live_global_blocks();
    harness.host_sends("second\nthird\nfourth\nfifth\n");
    EXPECT_FALSE(IsWindow(session));
    EXPECT_LT(zirt::platform::live_global_blocks(), blocks);
    _lclose(globalLogFile);
    globalLogFile = 0;
    EXPECT_EQ(read_file("all.log"), "second\r\n");
}

// The pump dispatches what waits, up to its count, and stops when nothing does.
TEST_F(SessionLifetime, ThePumpDispatchesUpToItsCountOfWhatWaits) {
    for (const int waiting : {0, 2, 5, 7}) {
        MSG msg{};
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
        }
        counted = 0;
        for (int i = 0; i < waiting; ++i) {
            PostMessage(closer, COUNT_ME, 0, 0);
        }
        EXPECT_TRUE(pump_messages(harness.session(), 5));
        EXPECT_EQ(counted, std::min(waiting, 5)) << waiting;
    }
}

TEST_F(SessionLifetime, QuitInTheMiddleMarksTheSessionClosingAndStaysForTheMainLoop) {
    Session* record = harness.session();
    harness.host_sends("first\n");
    PostQuitMessage(3);
    EXPECT_FALSE(pump_messages(record, 5));
    EXPECT_TRUE(record->status & STATUS_CLOSING);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);  // with the program's exit code
}

TEST_F(SessionLifetime, AHeldRecordOutlivesItsWindowUntilLetGo) {
    Session* record = harness.session();
    hold_session(record);
    DestroyWindow(harness.window());
    EXPECT_TRUE(record->status & STATUS_CLOSING);  // still readable
    EXPECT_EQ(record->hwndOutput, 0);
    release_session(record);
}

}  // namespace
}  // namespace zirt::testing
