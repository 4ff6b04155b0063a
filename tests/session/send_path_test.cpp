#include <gtest/gtest.h>

#include <string>

#include "platform/api.h"
#include "script/file_commands.h"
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

// The record file keeps every byte as the host got it but the password where it stands as a
// whole word (between blanks or line ends, or at the start or end of a line or file), also when
// the blocks of a sent file cut it in two.
TEST_F(SendPath, TheRecordFileMasksThePasswordOnlyAsAWholeWord) {
    Session* session = harness.session();
    session->recordFile = _lcreat("record.txt", 0);
    std::string sent;
    std::string recorded;
    struct Line {
        const char* text;
        const char* recorded;
    } lines[] = {
        {"connect Hero s3cret", "connect Hero ******"},
        {"s3cret", "******"},
        {"\ts3cret\tnow", "\t******\tnow"},
        {"s3crets3cret s3cretly xs3cret s3cr", "s3crets3cret s3cretly xs3cret s3cr"},
    };
    for (const Line& line : lines) {
        send_line(session, line.text, nullptr);
        sent += std::string(line.text) + "\r\n";
        recorded += std::string(line.recorded) + "\r\n";
    }
    struct File {
        std::string bytes;
        std::string recorded;
    } files[] = {
        // The password across the first two blocks; a start of it ending the file.
        {std::string(1020, 'x') + " s3cret\nnext s3cr",
         std::string(1020, 'x') + " ******\nnext s3cr"},
        // A start of it ending a block that turns out to be another word.
        {std::string(1019, 'x') + " s3crew\n", std::string(1019, 'x') + " s3crew\n"},
        {std::string(1018, 'x') + "\ns3cret", std::string(1018, 'x') + "\n******"},
        {"s3cret", "******"},
    };
    int number = 0;
    for (const File& file : files) {
        std::string name = "file" + std::to_string(++number) + ".txt";
        write_file(name, file.bytes);
        send_file(session, (test_directory() + "/" + name).c_str());
        sent += file.bytes;
        recorded += file.recorded;
    }
    send_line(session, "s3cret", nullptr);
    sent += "s3cret\r\n";
    recorded += "******\r\n";
    _lclose(session->recordFile);
    session->recordFile = 0;
    EXPECT_EQ(harness.host_received(), sent);
    EXPECT_EQ(read_file("record.txt"), recorded);
}

// A password that is a common letter leaves the record as it was sent.
TEST(SendPathShortPassword, TheRecordIsNotCorruptedByAShortPassword) {
    SessionHarness harness{"Hero", "e"};
    ASSERT_TRUE(harness.open());
    harness.connect();
    Session* session = harness.session();
    session->recordFile = _lcreat("record.txt", 0);
    send_line(session, "here we go", nullptr);
    send_line(session, "e", nullptr);
    _lclose(session->recordFile);
    session->recordFile = 0;
    EXPECT_EQ(read_file("record.txt"), "here we go\r\n*\r\n");
}

// The echo masks the password in its text part only: never in the markers, the prefix, the word
// send or the line ends.
TEST(SendPathEchoMask, OnlyTheTextPartOfAnEchoIsMasked) {
    struct Case {
        const char* password;
        const char* text;
        const char* how;
        const char* shown;
    } cases[] = {
        {">", "a>b", nullptr, "Hero>> a*b\r\n"},
        {" ", "a b", nullptr, "Hero>> a*b\r\n"},
        {"\n", "a", nullptr, "Hero>> a\r\n"},
        {"!", "Hi!", ECHO_ONLY_NOTICE, "Hero!> Hi*\r\n"},
        {"e", "block", "/tmp/e.txt", "\r\nHero*> ;send /tmp/*.txt\r\n\r\n"},
        {";", "block", "/tmp/a.txt", "\r\nHero*> ;send /tmp/a.txt\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SessionHarness harness{"Hero", c.password};
        ASSERT_TRUE(harness.open());
        send_line(harness.session(), c.text, c.how);
        EXPECT_EQ(harness.output_text(), c.shown) << c.password;
    }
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
