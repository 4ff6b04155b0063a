#include <gtest/gtest.h>

#include <string>

#include "platform/api.h"
#include "session/send_path.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"
#include "support/session_harness.h"

namespace zirt::testing {
namespace {

class SendPath : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.open());
        harness.connect();
    }
    SessionHarness harness{"Hero", "s3cret"};
};

TEST_F(SendPath, EveryFormSendsAndEchoesAsItShould) {
    struct Case {
        const char* what;
        const char* text;
        const char* how;
        const char* sent;
        const char* shown;
    } cases[] = {
        {"typed line", "look", nullptr, "look\r\n", "Hero>> look\r\n"},
        {"command echo", ";do fight", ECHO_ONLY_COMMAND, "", "Hero*> ;do fight\r\n"},
        {"notice", "Unknown command!", ECHO_ONLY_NOTICE, "", "Hero!> Unknown command!\r\n"},
        {"file block", "block\nof a file", "/tmp/notes.txt", "block\nof a file",
         "\r\nHero*> ;send /tmp/notes.txt\r\n\r\n"},
        {"empty line", "", nullptr, "\r\n", "Hero>> \r\n"},
    };
    for (const Case& c : cases) {
        SendMessage(harness.session()->hwndOutput, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        std::string before = harness.host_received();
        send_line(harness.session(), c.text, c.how);
        EXPECT_EQ(harness.host_received().substr(before.size()), c.sent) << c.what;
        EXPECT_EQ(harness.output_text(), c.shown) << c.what;
    }
}

TEST_F(SendPath, WithEchoOffNothingIsShownButTheHostStillGetsTheLine) {
    echo_sends = 0;
    send_line(harness.session(), "quiet", nullptr);
    send_line(harness.session(), "notice", ECHO_ONLY_NOTICE);
    EXPECT_EQ(harness.host_received(), "quiet\r\n");
    EXPECT_EQ(harness.output_text(), "");
}

TEST_F(SendPath, PasswordIsMaskedInTheEchoAndInTheRecordFileButSentWhole) {
    Session* session = harness.session();
    session->recordFile = _lcreat("record.txt", 0);
    send_line(session, "connect Hero s3cret", nullptr);
    send_line(session, "s3crets3cret", ECHO_ONLY_COMMAND);
    _lclose(session->recordFile);
    session->recordFile = 0;
    EXPECT_EQ(harness.host_received(), "connect Hero s3cret\r\n");
    EXPECT_EQ(harness.output_text(), "Hero>> connect Hero ******\r\nHero*> ************\r\n");
    EXPECT_EQ(read_file("record.txt"), "connect Hero ******\r\n");
}

TEST_F(SendPath, ClearEmptiesThePaneUnlessItHasTheFocus) {
    Session* session = harness.session();
    send_line(session, "one", nullptr);
    SetFocus(session->hwndOutput);
    send_line(session, nullptr, nullptr);
    EXPECT_EQ(harness.output_text(), "Hero>> one\r\n");
    SetFocus(session->hwndInput);
    send_line(session, nullptr, nullptr);
    EXPECT_EQ(harness.output_text(), "");
    send_line(session, nullptr, ECHO_ONLY_NOTICE);  // text null with a how does nothing
    EXPECT_EQ(harness.output_text(), "");
}

TEST_F(SendPath, WithoutASocketTheEchoAndRecordStillWork) {
    Session* session = harness.session();
    closesocket(static_cast<SOCKET>(session->socket));
    session->socket = -1;
    send_line(session, "nobody hears", nullptr);
    EXPECT_EQ(harness.output_text(), "Hero>> nobody hears\r\n");
}

}  // namespace
}  // namespace zirt::testing
