/*
 * Checks sending files to the host and keeping record and log files, by running the commands on a
 * connected session and comparing what the host received, what the output pane shows and what is
 * on disk. A box blocks the call that opens it, so its answer is queued beforehand, and the step
 * saves the screen for later checks. Files are written under relative names and often passed by
 * full path, which relies on the test directory being the current one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "connection/log_files.h"
#include "platform/api.h"
#include "script/file_commands.h"
#include "session/send_path.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"
#include "support/modal_answers.h"
#include "support/session_harness.h"

namespace zirt::testing {
namespace {

class FileCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failure here ends SetUp and the test body is skipped, so tests can use session without
        // checking it for null.
        ASSERT_TRUE(harness.open());
        harness.connect();
        session = harness.session();
    }

    // What the host got since the last call.
    std::string newly_sent() {
        // The harness returns the whole stream, so seenByHost remembers how much was already
        // handed out. After "hi" and its CR LF have been read, the next call starts at offset 4.
        std::string all = harness.host_received();
        std::string fresh = all.substr(seenByHost);
        seenByHost = all.size();
        return fresh;
    }
    void clear_output() {
        SendMessage(session->hwndOutput, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    }
    // Answers the next box with a key after noting the screen.
    ModalAnswers::Step note_screen_then(int key) {
        // The screen is copied before the key is queued, as the box disappears once it is
        // answered. Each step replaces the text in seen.
        return [this, key](TestUser& user) {
            seen = user.screen();
            user.queue_press(key);
        };
    }
    bool seen_text(const char* text) const { return seen.find(text) != std::string::npos; }
    static std::string echo_of(const std::string& path) {
        return "\r\nHero*> ;send " + path + "\r\n\r\n";
    }
    static std::string full(const char* name) { return test_directory() + "/" + name; }

    SessionHarness harness{"Hero"};
    ModalAnswers answers{harness.user()};
    Session* session = nullptr;
    size_t seenByHost = 0;
    std::string seen;
};

// Bytes that show any block sent twice or out of order.
std::string numbered_bytes(size_t count) {
    // Gives 0 1 2 and so on, with a line end after every tenth number. The loop may overshoot, so
    // resize cuts to exactly count, possibly inside a number; 0 gives an empty string.
    std::string bytes;
    for (size_t i = 0; bytes.size() < count; ++i) {
        bytes += std::to_string(i) + (i % 10 == 9 ? "\r\n" : " ");
    }
    bytes.resize(count);
    return bytes;
}

TEST_F(FileCommands, FileIsSentInBlocksOfAtMost1024EachEchoed) {
    struct Case {
        // An empty file gives no block and no echo, 1025 bytes give 1024 and 1, and 2500 bytes
        // give 1024, 1024 and 452.
        size_t size;
        int blocks;
    } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {1024 + 1024 + 452, 3}};
    for (const Case& c : cases) {
        std::string path = full(("file" + std::to_string(c.size) + ".txt").c_str());
        std::string bytes = numbered_bytes(c.size);
        write_file(path, bytes);
        clear_output();
        send_file(session, path.c_str());
        EXPECT_EQ(newly_sent(), bytes) << c.size;
        std::string echoes;
        for (int i = 0; i < c.blocks; ++i) {
            echoes += echo_of(path);
        }
        EXPECT_EQ(harness.output_text(), echoes) << c.size;
    }
}

TEST_F(FileCommands, BlockIsTextAndEndsAtANulByte) {
    // The length 6 is given because the constructor would otherwise stop at the NUL and the file
    // would hold only "ab".
    write_file("nul.txt", std::string("ab\0cd\n", 6));
    send_file(session, full("nul.txt").c_str());
    EXPECT_EQ(newly_sent(), "ab");
}

TEST_F(FileCommands, MissingFileIsReported) {
    answers.then(note_screen_then(VK_RETURN));
    send_file(session, full("missing.txt").c_str());
    EXPECT_TRUE(seen_text("Send File"));
    EXPECT_TRUE(seen_text("Could not open file"));
    EXPECT_EQ(newly_sent(), "");
    EXPECT_EQ(harness.output_text(), "");
}

// No step is given: a box would fail the test.
TEST_F(FileCommands, NoMemoryForTheBufferSendsNothingAndClosesTheFile) {
    write_file("data.txt", "data");
    // An equal count after the call means that the file was closed on the failure path. The
    // failure is set up last, right before send_file, so that no earlier allocation uses it up.
    unsigned files = zirt::platform::open_dos_files();
    zirt::platform::fail_nth_global_alloc(1);
    send_file(session, full("data.txt").c_str());
    EXPECT_EQ(zirt::platform::open_dos_files(), files);
    EXPECT_EQ(newly_sent(), "");
    EXPECT_EQ(harness.output_text(), "");
}

TEST_F(FileCommands, RecordFileIsRefusedHoweverItIsNamed) {
    std::filesystem::create_directory("sub");
    record_command(session, "out.txt");
    send_line(session, "hi", nullptr);
    EXPECT_EQ(newly_sent(), "hi\r\n");
    for (std::string path : {full("out.txt"), full("OUT.TXT"), full("./Out.txt"),
                             full("sub/../out.txt"), std::string("out.txt")}) {
        answers.then(note_screen_then(VK_RETURN));
        clear_output();
        send_file(session, path.c_str());
        EXPECT_TRUE(seen_text("Close record file first")) << path;
        EXPECT_TRUE(seen_text("Send File")) << path;
        EXPECT_EQ(newly_sent(), "") << path;
        EXPECT_EQ(harness.output_text(), "") << path;
    }
    // With the recording stopped, the same file is sent. It holds just the one "hi" line, so the
    // refused attempts added nothing to it.
    record_command(session, nullptr);
    send_file(session, full("out.txt").c_str());
    EXPECT_EQ(newly_sent(), "hi\r\n");
}

// A link has a name of its own but is the record file: sending it would read what it appends.
TEST_F(FileCommands, ALinkToTheRecordFileIsRefusedToo) {
    record_command(session, "out.txt");
    send_line(session, "hi", nullptr);
    newly_sent();
    std::filesystem::create_symlink(full("out.txt"), "soft.txt");
    std::filesystem::create_hard_link(full("out.txt"), "hard.txt");
    // The count includes the open record file. A refused send must come back to it, so it may not
    // leave the link open.
    unsigned files = zirt::platform::open_dos_files();
    for (const char* name : {"soft.txt", "hard.txt"}) {
        answers.then(note_screen_then(VK_RETURN));
        clear_output();
        send_file(session, full(name).c_str());
        EXPECT_TRUE(seen_text("Close record file first")) << name;
        EXPECT_EQ(newly_sent(), "") << name;
        EXPECT_EQ(harness.output_text(), "") << name;
        EXPECT_EQ(zirt::platform::open_dos_files(), files) << name;
    }
    record_command(session, nullptr);
    EXPECT_EQ(read_file("out.txt"), "hi\r\n");
    send_file(session, full("hard.txt").c_str());  // no longer recording: a file like any other
    EXPECT_EQ(newly_sent(), "hi\r\n");
}

// The logs get the echo of every block sent: sending one of them would never reach its end.
TEST_F(FileCommands, TheSessionLogAndTheProgramLogAreRefused) {
    struct Case {
        const char* log;
        bool programLog;
    } cases[] = {{"session.log", false}, {"zirt.log", true}};
    for (const Case& c : cases) {
        write_file(c.log, "logged\r\n");
        if (c.programLog) {
            globalLogFile = open_log_for_append(c.log);
        } else {
            log_command(session, c.log);
        }
        answers.then(note_screen_then(VK_RETURN));
        clear_output();
        send_file(session, full(c.log).c_str());
        EXPECT_TRUE(seen_text("Close log file first")) << c.log;
        EXPECT_EQ(newly_sent(), "") << c.log;
        EXPECT_EQ(read_file(c.log), "logged\r\n") << c.log;
        if (c.programLog) {
            // The handle is global and outlasts the test, so it is closed and zeroed here; the
            // send below then meets no open log.
            _lclose(globalLogFile);
            globalLogFile = 0;
        } else {
            log_command(session, nullptr);
        }
        send_file(session, full(c.log).c_str());  // closed: a file like any other
        EXPECT_EQ(newly_sent(), "logged\r\n") << c.log;
    }
}

// The record file gets what the host gets: lines with CR LF and file blocks, but no notices.
TEST_F(FileCommands, RecordingKeepsExactlyWhatIsSent) {
    write_file("block.txt", "one\ntwo");
    record_command(session, "out.txt");
    EXPECT_EQ(std::string(session->recordFileName), full("out.txt"));
    send_line(session, "hi", nullptr);
    // This line reaches neither the host nor the record. The file block goes to both unchanged:
    // its lone LF stays and no line end is added, which is why "after" directly follows "two" in
    // what the host got.
    send_line(session, "hi", ECHO_ONLY_NOTICE);
    send_file(session, full("block.txt").c_str());
    record_command(session, nullptr);
    send_line(session, "after", nullptr);
    EXPECT_EQ(read_file("out.txt"), "hi\r\none\ntwo");
    EXPECT_EQ(newly_sent(), "hi\r\none\ntwoafter\r\n");
}

TEST_F(FileCommands, NoNameOnlyStops) {
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        record_command(session, "out.txt");
        log_command(session, "session.log");
        record_command(session, name);
        log_command(session, name);
        EXPECT_EQ(session->recordFile, 0);
        EXPECT_EQ(session->logFile, 0);
        send_line(session, "unrecorded", nullptr);
        EXPECT_EQ(read_file("out.txt"), "");
        EXPECT_EQ(read_file("session.log"), "");
        // Otherwise the second round would find the file and ask whether to overwrite it. The log
        // is appended to, so it can stay.
        std::filesystem::remove("out.txt");
    }
}

TEST_F(FileCommands, RecordingToAnExistingFileAsksFirst) {
    struct Case {
        int key;
        const char* left;
    } cases[] = {{'N', "kept"}, {'Y', "hi\r\n"}};
    for (const Case& c : cases) {
        write_file("old.txt", "kept");
        // Left over from the first round, it would raise a question of its own that has no answer
        // queued.
        std::filesystem::remove("first.txt");
        record_command(session, "first.txt");
        answers.then(note_screen_then(c.key));
        record_command(session, "old.txt");  // the running recording stops before the question
        send_line(session, "hi", nullptr);
        record_command(session, nullptr);
        EXPECT_TRUE(seen_text("OK to overwrite file?")) << c.key;
        EXPECT_TRUE(seen_text("Hero")) << c.key;
        EXPECT_EQ(read_file("old.txt"), c.left) << c.key;
        EXPECT_EQ(read_file("first.txt"), "") << c.key;
    }
}

// Its full path would not fit the record's 127 characters: no file is made, nothing is recorded.
TEST_F(FileCommands, NameTooLongForTheRecordStartsNoRecording) {
    // 154 characters, already over the limit before the directory is added. The recording to
    // first.txt stops all the same, so no record is left open.
    std::string name = std::string(150, 'r') + ".txt";
    record_command(session, "first.txt");
    record_command(session, name.c_str());
    EXPECT_EQ(session->recordFile, 0);
    EXPECT_STREQ(session->recordFileName, "");
    EXPECT_FALSE(std::filesystem::exists(name));
}

// The window is closed while the overwrite question is open; the file the answer makes is closed
// again rather than left open in a record nobody uses (AddressSanitizer watches the record).
TEST_F(FileCommands, SessionClosedDuringTheQuestionKeepsNoFile) {
    write_file("old.txt", "kept");
    unsigned files = zirt::platform::open_dos_files();
    // Posted, not sent, so the message waits in the queue until the question's own message loop
    // handles it inside record_command.
    PostMessage(harness.window(), WM_CLOSE, 0, 0);
    answers.press('Y');
    record_command(session, "old.txt");
    EXPECT_FALSE(IsWindow(harness.window()));
    EXPECT_EQ(zirt::platform::open_dos_files(), files);
}

TEST_F(FileCommands, LogAppendsEverythingShown) {
    // Unlike a record, a log keeps existing text and opens without a question. It takes lines as
    // displayed, with the "Hero>> " prefix, where a record has only the sent text.
    write_file("session.log", "old\r\n");
    log_command(session, "session.log");
    harness.host_sends("Welcome\r\n");
    send_line(session, "hi", nullptr);
    log_command(session, nullptr);
    send_line(session, "unlogged", nullptr);
    EXPECT_EQ(read_file("session.log"), "old\r\nWelcome\r\nHero>> hi\r\n");
}

TEST_F(FileCommands, LogThatCannotBeOpenedIsReported) {
    // Opened first to show that a failed open does not keep the earlier log: logFile ends at 0.
    log_command(session, "session.log");
    answers.then(note_screen_then(VK_RETURN));
    log_command(session, "no/such/folder/x.log");
    EXPECT_TRUE(seen_text("Open LOG file failed"));
    EXPECT_EQ(session->logFile, 0);
}

}  // namespace
}  // namespace zirt::testing
