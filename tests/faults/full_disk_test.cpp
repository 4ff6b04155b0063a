// The session log, the record file and the program-wide log on a disk that fills up: the person
// learns of it once, by a notice line, the file holds what was shown (or sent) up to where the
// room ended, and the session goes on showing and sending everything.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "connection/log_files.h"
#include "faults/small_disk.h"
#include "platform/api.h"
#include "script/script_session.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

constexpr size_t DISK_BYTES = 64 * 1024;
constexpr int FLOOD_LINES = 3000;  // about 240 KB, well past the disk

std::string flood_line(int number) {
    return "line " + std::to_string(number) + " of the flood, long enough to fill it in time\r\n";
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class FullDisk : public ::testing::TestWithParam<SmallDisk::Kind> {
  protected:
    void SetUp() override {
        if (!disk.ready()) {
            GTEST_SKIP() << disk.why();
        }
        scrollback = 4'000'000;  // the pane keeps the whole flood, so that notices can be counted
    }
    void TearDown() override { scrollback = DEFAULT_SCROLLBACK; }

    // Floods the session; returns every byte the host sent.
    std::string flood(ScriptSession& script) {
        std::string sent;
        std::string batch;
        for (int i = 0; i < FLOOD_LINES; ++i) {
            batch += flood_line(i);
            if (batch.size() > 8000) {
                script.harness().host_sends(batch);
                sent += batch;
                batch.clear();
            }
        }
        script.harness().host_sends(batch);
        return sent + batch;
    }

    SmallDisk disk{GetParam(), DISK_BYTES};
};

TEST_P(FullDisk, SessionLogTellsOnceAndTheSessionShowsEverything) {
    std::string shown;
    {
        ScriptSession script("");
        script.run("log " + SmallDisk::file("hero.log"));
        std::string sent = flood(script);
        script.harness().host_sends("still here\r\n");
        shown = script.shown();
        EXPECT_EQ(script.session()->logFile, 0);
        // The notice stands where the log ended; all else is the host's text, whole.
        size_t notice = shown.find("Hero!> Log file write failed (");
        ASSERT_NE(notice, std::string::npos);
        EXPECT_EQ(count_of(shown, "Hero!> Log file write failed ("), 1u);
        std::string host = shown;
        host.erase(notice, shown.find("\r\n", notice) + 2 - notice);
        EXPECT_EQ(host, sent + "still here\r\n");
    }
    std::string log = read_file(SmallDisk::file("hero.log"));
    EXPECT_GT(log.size(), 0u);
    EXPECT_LE(log.size(), DISK_BYTES);
    EXPECT_EQ(shown.compare(0, log.size(), log), 0) << "the log holds other text than was shown";
}

TEST_P(FullDisk, RecordFileTellsOnceAndEveryLineIsStillSent) {
    const std::string line(1000, 'x');
    std::string shown;
    std::string received;
    {
        ScriptSession script("");
        script.run("rec " + SmallDisk::file("record.txt"));
        for (int i = 0; i < 200; ++i) {
            script.run("say " + line);
        }
        received = script.sent();
        shown = script.shown();
        EXPECT_EQ(script.session()->recordFile, 0);
    }
    EXPECT_EQ(count_of(received, line + "\r\n"), 200u);
    EXPECT_EQ(count_of(shown, "Hero!> Record file write failed ("), 1u);
    std::string record = read_file(SmallDisk::file("record.txt"));
    EXPECT_GT(record.size(), 0u);
    EXPECT_EQ(received.compare(0, record.size(), record), 0);
}

TEST_P(FullDisk, ProgramLogTellsOnceAndIsClosed) {
    std::string shown;
    {
        ScriptSession script("");
        globalLogFile = open_log_for_append(SmallDisk::file("zirt.log").c_str());
        ASSERT_NE(globalLogFile, 0);
        flood(script);
        shown = script.shown();
        EXPECT_EQ(globalLogFile, 0);
    }
    EXPECT_EQ(count_of(shown, "Hero!> Program log file write failed ("), 1u);
}

// The settings written on a full disk: the write fails, and the file is the old one, whole, with
// no temporary file left beside it.
TEST_P(FullDisk, SettingsFileIsKeptWholeWhenTheNewOneDoesNotFit) {
    const std::string folder = test_directory() + "/" + SmallDisk::file("config");
    const char* previous = getenv("XDG_CONFIG_HOME");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    const std::string old = "[Options]\nhost_addr=127.0.0.1\n";
    ASSERT_TRUE(WritePrivateProfileString("Options", "host_addr", "127.0.0.1", "ZIRT.INI"));
    const std::string big(DISK_BYTES, 'v');
    EXPECT_FALSE(WritePrivateProfileString("Characters", "Hero", big.c_str(), "ZIRT.INI"));
    EXPECT_EQ(read_file(folder + "/zirt/ZIRT.INI"), old);
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(folder + "/zirt")) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk,
                         ::testing::Values(SmallDisk::Kind::tmpfs, SmallDisk::Kind::sizeLimit),
                         [](const auto& param) {
                             return std::string(
                                 param.param == SmallDisk::Kind::tmpfs ? "Tmpfs" : "FileSizeLimit");
                         });

// Permissions are checked when a file is opened: one taken away while the log is open stops
// nothing, and nothing is lost.
TEST(ReadOnlyWhileOpen, LogKeepsEverythingShownAfterItsModeIsTakenAway) {
    std::string shown;
    {
        ScriptSession script("");
        script.run("log hero.log");
        script.harness().host_sends("before\r\n");
        ASSERT_EQ(chmod("hero.log", 0444), 0);
        script.harness().host_sends("after\r\n");
        shown = script.shown();
    }
    EXPECT_EQ(read_file("hero.log"), "before\r\nafter\r\n");
    EXPECT_EQ(shown.find("failed"), std::string::npos);
}

}  // namespace
}  // namespace zirt::testing
