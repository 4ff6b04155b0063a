#include "connection/connecting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/api.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/instances.h"
#include "resources/program_resources.h"
#include "session/receive_path.h"
#include "session/session.h"
#include "shell/frame_window.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/program_windows.h"
#include "support/fresh_state.h"
#include "support/loopback_peer.h"
#include "support/modal_answers.h"
#include "support/pump_steps.h"
#include "support/session_harness.h"
#include "support/test_clock.h"
#include "support/test_session_window.h"

namespace zirt::testing {
namespace {

// The connect-cancel dialog is captioned with the character's name.
HWND cancel_dialog() {
    return FindWindow("#32770", "Hero");
}

// The session window while its creation still runs (the harness learns of it afterwards).
HWND session_window() {
    return FindWindow(TEST_SESSION_CLASS, "Hero");
}

std::string mark_shown() {
    char text[8] = {};
    GetDlgItemText(cancel_dialog(), 320, text, sizeof text);
    return text;
}

// A person reads a warning box and closes it with Enter.
ModalAnswers::Step acknowledge(const char* caption, const char* text) {
    return [caption, text](TestUser& user) {
        std::string screen = user.screen();
        EXPECT_NE(FindWindow("#32770", caption), 0) << "no box " << caption << "\n" << screen;
        EXPECT_NE(screen.find(text), std::string::npos) << "no \"" << text << "\"\n" << screen;
        user.queue_press(VK_RETURN);
    };
}

class Connecting : public ::testing::Test {
  protected:
    void SetUp() override {
        zirt::resources::register_program_resources(hInstance);
        std::strcpy(requestScript, "hero.zrt");
        write_file("hero.zrt", "[Scripts]\ninit=say started\n");
        instances = zirt::platform::live_proc_instances();
    }

    // A host whose one place in its queue is taken by a connection nobody accepts: the session's
    // SYNs are dropped, so its connect stays under way until the socket layer's time-out.
    void never_answering_host() {
        filler = LoopbackPeer::connect_to(full.port());
        ASSERT_TRUE(filler.wait_connected());
        requestPortNumber = full.port();
    }

    SessionHarness harness{"Hero", "pw"};
    ModalAnswers answers{harness.user()};
    MdiClientStandIn mdiClient;
    LoopbackListener full{0};
    LoopbackPeer filler;
    unsigned instances = 0;
};

// The host accepts at once: no dialog, "init" has run by the time the window exists, and the
// window, made hidden, is shown.
TEST_F(Connecting, AHostThatAcceptsAtOnceNeedsNoCancelDialog) {
    ASSERT_TRUE(harness.open(false));
    harness.connect();
    Session* session = harness.session();
    EXPECT_EQ(session->status, STATUS_CONNECTED);
    EXPECT_NE(session->scriptPath, nullptr);
    EXPECT_TRUE(IsWindowVisible(harness.window()));
    EXPECT_EQ(cancelDialog, 0);
    EXPECT_EQ(session->cancelDialogProc, nullptr);
    EXPECT_EQ(harness.host_received(), "started\r\n");
    EXPECT_EQ(GetFocus(), session->hwndInput);
}

// The dialog comes one second after the connect started, not before, also when the tick count
// wraps meanwhile; its mark turns every quarter second. Escape, Enter and the Cancel button each
// end the wait without a box, and the window goes.
TEST_F(Connecting, AHostThatNeverAnswersGetsTheCancelDialogAndCanBeLeft) {
    never_answering_host();
    struct Case {
        const char* how;
        DWORD clock;
    } cases[] = {{"escape", TEST_CLOCK_START}, {"enter", 0xFFFFFFFFu - 400}, {"cancel", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        set_clock(c.clock);
        bool opened = true;
        {
            PumpSteps steps(harness.user());
            steps.after(100, [](TestUser&) { EXPECT_EQ(cancel_dialog(), 0); })
                .after(900, [](TestUser&) { EXPECT_EQ(cancel_dialog(), 0); })
                .after(1,
                       [](TestUser& user) {
                           ASSERT_NE(cancel_dialog(), 0);
                           EXPECT_EQ(cancelDialog, cancel_dialog());
                           EXPECT_EQ(mark_shown(), "\xB0 ");
                           std::string screen = user.screen();
                           EXPECT_NE(screen.find("Attempting to connect"), std::string::npos)
                               << screen;
                           EXPECT_NE(screen.find("\u00B0"), std::string::npos) << screen;
                       })
                .after(200, [](TestUser&) { EXPECT_EQ(mark_shown(), "\xB0 "); })  // 1201
                .after(100, [](TestUser&) { EXPECT_EQ(mark_shown(), " \xB0"); })  // 1301
                .after(150, [](TestUser&) { EXPECT_EQ(mark_shown(), " \xB0"); })  // 1451
                .after(100, [](TestUser&) { EXPECT_EQ(mark_shown(), "\xB0 "); })  // 1551
                .after(100, [&c](TestUser& user) {
                    if (std::strcmp(c.how, "escape") == 0) {
                        user.queue_press(VK_ESCAPE);
                    } else if (std::strcmp(c.how, "enter") == 0) {
                        user.queue_press(VK_RETURN);
                    } else {
                        user.queue_click(GetDlgItem(cancel_dialog(), IDCANCEL));
                    }
                });
            opened = harness.open();
        }
        EXPECT_FALSE(opened);
        EXPECT_FALSE(IsWindow(harness.window()));
        EXPECT_EQ(cancel_dialog(), 0);
        EXPECT_EQ(cancelDialog, 0);
        EXPECT_EQ(zirt::platform::live_proc_instances(), instances);
        EXPECT_EQ(answers.steps_left(), 0u);
    }
}

// Left waiting, the connect times out on the socket layer's clock: one box, and the window goes.
TEST_F(Connecting, AConnectThatTimesOutSaysSo) {
    never_answering_host();
    answers.then(acknowledge("Winsock", "Connection timed out"));
    bool opened = true;
    {
        PumpSteps steps(harness.user());
        steps.after(1001, [](TestUser&) { EXPECT_NE(cancel_dialog(), 0); })
            .after(zirt::platform::DEFAULT_CONNECT_TIMEOUT, [](TestUser&) {});
        opened = harness.open();
    }
    EXPECT_FALSE(opened);
    EXPECT_FALSE(IsWindow(harness.window()));
    EXPECT_EQ(cancelDialog, 0);
}

// Refused: the one box says so, and no "Connection timed out" follows it.
TEST_F(Connecting, ARefusedConnectionIsReportedOnce) {
    ClosedPort closed;
    requestPortNumber = closed.port();
    answers.then(acknowledge("Winsock", "Host refused connection"));
    EXPECT_FALSE(harness.open());
    EXPECT_FALSE(IsWindow(harness.window()));
    harness.run();
}

// Failures before any wait, and one the stack reports for the connect: each its one box.
TEST_F(Connecting, FailuresAtOnceShowTheirBox) {
    resolvedAddress = 0;  // 0.0.0.0: the stack refuses the address at once
    answers.then(acknowledge("Winsock", "Could not connect - Winsock Error: 49"));
    EXPECT_FALSE(harness.open());

    resolvedAddress = inet_addr("127.0.0.1");
    WSACleanup();  // no socket without a started stack
    answers.then(acknowledge("Winsock", "Could not open socket - Winsock Error: 93"));
    EXPECT_FALSE(harness.open());
    WSADATA data{};
    WSAStartup(0x0101, &data);

    never_answering_host();
    answers.then(acknowledge("Winsock", "Failed to connect - Winsock Error: 51"));
    {
        PumpSteps steps(harness.user());
        steps.after(10, [](TestUser&) {
            // What the stack reports when no route leads to the host.
            HWND window = session_window();
            PostMessage(window, SOCKET_NOTIFICATION,
                        static_cast<WPARAM>(session_from_window(window)->socket),
                        MAKELPARAM(FD_CONNECT, 10051));
        });
        EXPECT_FALSE(harness.open());
    }
}

// A script file that cannot be loaded once connected: "Insufficient memory" under the
// character's name, and the window goes; in debug mode the same.
TEST_F(Connecting, AScriptThatCannotBeLoadedEndsTheSession) {
    write_file("hero.zrt", "[Variables]\nbad=x,32767\n");
    for (BYTE debug : {0, 1}) {
        SCOPED_TRACE(debug);
        debugMode = debug;
        answers.then(acknowledge("Hero", "Insufficient memory"));
        EXPECT_FALSE(harness.open());
        EXPECT_FALSE(IsWindow(harness.window()));
    }
    debugMode = 0;
}

// The host ends a connected session: what it sent before is shown first, then the box, and the
// window goes once the box is closed. Bare-LF lines are shown one by one with the pump between
// them; the close must wait for the last of them. Text held while the output pane has the focus
// is shown as the box takes the focus.
TEST_F(Connecting, TheHostsCloseShowsEverythingReceivedThenTheBox) {
    struct Case {
        const char* ending;
        int lines;
        bool held;  // the output pane has the focus: the display waits
    } cases[] = {{"\r\n", 3, false}, {"\n", 300, false}, {"\r\n", 3, true}};
    echo_sends = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_TRUE(harness.open());
        harness.connect();
        if (c.held) {
            SetFocus(harness.session()->hwndOutput);
        }
        std::string goodbye;
        std::string expected;
        for (int i = 0; i < c.lines; ++i) {
            goodbye += "Line " + std::to_string(i) + c.ending;
            expected += "Line " + std::to_string(i) + "\r\n";
        }
        bool stillThere = false;
        std::string shownFirst;
        answers.then([&](TestUser& user) {
            stillThere = IsWindow(harness.window());
            shownFirst = harness.output_text();
            acknowledge("Session End", "Connection closed")(user);
        });
        harness.host().write_some(goodbye);
        harness.host().close();
        EXPECT_TRUE(pump_until([&] { return !IsWindow(harness.window()); }));
        EXPECT_TRUE(stillThere);
        EXPECT_EQ(shownFirst, expected);
    }
}

// Debug mode: the notice, then the script's start; no socket is made and nothing reaches a host.
TEST_F(Connecting, DebugModeLoadsTheScriptWithoutAConnection) {
    write_file("hero.zrt", "[Scripts]\ninit=say started\n[HotKeys]\nF4=go\n");
    debugMode = 1;
    ASSERT_TRUE(harness.open());
    Session* session = harness.session();
    EXPECT_EQ(session->socket, -1);
    EXPECT_EQ(session->status, 0);
    EXPECT_EQ(
        harness.output_text().rfind(
            "Hero!> Debugging ON - connection will not be attempted!\r\n\r\nHero>> started\r\n", 0),
        0u)
        << harness.output_text();
    EXPECT_STREQ(session->hotkeys[VK_F4], "go");
    harness.run();
    EXPECT_FALSE(harness.listener().accept().valid());
    debugMode = 0;
}

// The session window is closed from inside the wait (Close, Close All): the wait ends at once,
// without a box, and nothing reads the released record (AddressSanitizer watches).
TEST_F(Connecting, ClosedDuringTheWait) {
    never_answering_host();
    unsigned blocks = zirt::platform::live_global_blocks();
    bool opened = true;
    {
        PumpSteps steps(harness.user());
        steps.after(1500, [](TestUser&) {
            ASSERT_NE(cancel_dialog(), 0);
            DestroyWindow(session_window());
        });
        opened = harness.open();
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(cancel_dialog(), 0);
    EXPECT_EQ(cancelDialog, 0);
    EXPECT_EQ(zirt::platform::live_global_blocks(), blocks);
    EXPECT_EQ(zirt::platform::live_proc_instances(), instances);
}

// WM_QUIT during the wait ends it as closing; the quit stays for the main loop.
TEST_F(Connecting, QuitDuringTheWaitEndsItAndStaysQueued) {
    never_answering_host();
    {
        PumpSteps steps(harness.user());
        steps.after(1200, [](TestUser&) { PostQuitMessage(3); });
        EXPECT_FALSE(harness.open());
    }
    MSG msg{};
    EXPECT_TRUE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

// The same wait in the program's own session window, an MDI child: the dialog it owns shows, and
// after Escape neither it nor the session window is left and the frame shows its own menu again.
TEST(ConnectingInTheProgram, EscapeDuringTheWaitLeavesNoSessionWindow) {
    ProgramWindows program("");
    LoopbackListener full(0);
    LoopbackPeer filler = LoopbackPeer::connect_to(full.port());
    ASSERT_TRUE(filler.wait_connected());
    resolvedAddress = inet_addr("127.0.0.1");
    requestPortNumber = full.port();
    {
        PumpSteps steps(program.user());
        steps
            .after(1001,
                   [](TestUser& user) {
                       ASSERT_NE(cancel_dialog(), 0);
                       EXPECT_TRUE(IsWindowVisible(cancel_dialog()));
                       std::string screen = user.screen();
                       EXPECT_NE(screen.find("Attempting to connect"), std::string::npos) << screen;
                   })
            .after(10, [](TestUser& user) { user.queue_press(VK_ESCAPE); });
        EXPECT_EQ(program.open_session("Hero"), 0);
    }
    EXPECT_EQ(GetWindow(hwndMDIClient, GW_CHILD), 0);
    EXPECT_EQ(cancel_dialog(), 0);
    EXPECT_EQ(GetMenu(hwndFrame), frameMenu);
}

}  // namespace
}  // namespace zirt::testing
