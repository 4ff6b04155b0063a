// Hosts that fail the connection in every way a real one can: refuse it, accept and close at
// once, close in the middle of a line, reset in the middle of what they sent, answer and then say
// nothing. Each time the person learns of it in one box, everything that arrived before the end
// is shown and logged, and the session's record and blocks are given back.
#include <gtest/gtest.h>

#include <string>

#include "platform/api.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/instances.h"
#include "resources/program_resources.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"
#include "support/loopback_peer.h"
#include "support/modal_answers.h"
#include "support/session_harness.h"
#include "support/test_clock.h"

namespace zirt::testing {
namespace {

enum class Fault { Refuses, ClosesAtOnce, ClosesMidLine, ResetsMidChunk };

TEST(ConnectionFaults, EachEndsInOneBoxWithEverythingBeforeItShownAndLogged) {
    struct Case {
        const char* name;
        Fault fault;
        const char* sent;  // before the end
        const char* box;   // the one box's text
    } cases[] = {
        {"refuses", Fault::Refuses, "", "Host refused connection"},
        {"closes at once", Fault::ClosesAtOnce, "", "Connection closed"},
        {"closes mid-line", Fault::ClosesMidLine, "first\r\nhalf a li", "Connection closed"},
        {"resets mid-chunk", Fault::ResetsMidChunk, "first\r\nsecond, cut", "Connection closed"},
    };
    zirt::resources::register_program_resources(hInstance);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness harness("Hero", "pw");
        ModalAnswers answers(harness.user());
        MdiClientStandIn mdiClient;
        ClosedPort closed;
        globalLogFile = _lcreat("all.log", 0);
        const unsigned blocks = zirt::platform::live_global_blocks();
        std::string shownBeforeBox;
        int boxes = 0;
        answers.then([&](TestUser& user) {
            ++boxes;
            shownBeforeBox = harness.output_text();
            EXPECT_NE(user.screen().find(c.box), std::string::npos) << user.screen();
            user.queue_press(VK_RETURN);
        });
        if (c.fault == Fault::Refuses) {
            requestPortNumber = closed.port();
            EXPECT_FALSE(harness.open());
        } else {
            ASSERT_TRUE(harness.open());
            harness.connect();
            harness.host().write_some(c.sent);
            if (c.fault == Fault::ResetsMidChunk) {
                harness.host().reset();
            } else {
                harness.host().close();
            }
            EXPECT_TRUE(pump_until([&] { return !IsWindow(harness.window()); }));
            EXPECT_EQ(shownBeforeBox, c.sent);
        }
        harness.run();
        EXPECT_EQ(boxes, 1);
        EXPECT_FALSE(IsWindow(harness.window()));
        EXPECT_EQ(zirt::platform::live_global_blocks(), blocks);
        _lclose(globalLogFile);
        globalLogFile = 0;
        EXPECT_EQ(read_file("all.log"), c.sent);
    }
}

// A host that answers and then says nothing for an hour: no box, no time-out, and the keys still
// reach it.
TEST(ConnectionFaults, AHostThatNeverSpeaksKeepsTheSessionOpen) {
    SessionHarness harness("Hero", "pw");
    MdiClientStandIn mdiClient;
    ASSERT_TRUE(harness.open());
    harness.connect();
    for (int minute = 0; minute < 60; ++minute) {
        advance_clock(60 * 1000);
        harness.run();
    }
    ASSERT_TRUE(IsWindow(harness.window()));
    harness.user().type("look");
    harness.user().press(VK_RETURN);
    EXPECT_TRUE(
        pump_until([&] { return harness.host_received().find("look\r\n") != std::string::npos; }));
}

}  // namespace
}  // namespace zirt::testing
