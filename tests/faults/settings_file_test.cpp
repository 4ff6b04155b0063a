// ZIRT.INI is replaced whole: a writer killed at any point leaves the old file or the new one,
// never a mix, and a link planted in place of the temporary file never becomes the settings file.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/api.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

std::string many_lines(const char* key, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::string(key) + std::to_string(i) + "=a value of some length, " +
                std::to_string(i * 7919) + "\n";
    }
    return text;
}

const std::string OLD_FILE = "[Options]\nhost_addr=127.0.0.1\n" + many_lines("old", 400);
const std::string NEW_VALUE = std::string(4000, 'n');

std::string settings_path() {
    return settings_folder() + "/ZIRT.INI";
}

void write_the_change() {
    WritePrivateProfileString("Characters", "Hero", NEW_VALUE.c_str(), "ZIRT.INI");
}

// The child makes the change and ends as `prepare` arranges; returns its wait status.
int change_in_child(const std::function<void()>& prepare) {
    pid_t child = fork();
    if (child == 0) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        prepare();
        write_the_change();
        raise(SIGKILL);  // after the write returned
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// Writes of the temporary file stop there: the next write past it raises SIGXFSZ, whose default
// action ends the process.
std::function<void()> killed_after(rlim_t bytes) {
    return [bytes] {
        signal(SIGXFSZ, SIG_DFL);
        rlimit limit{bytes, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
}

TEST(SettingsFileReplacement, AWriterKilledAtAnyPointLeavesTheOldFileOrTheNew) {
    std::filesystem::create_directories(settings_folder());
    write_file(settings_path(), OLD_FILE);
    // What the change makes, learnt from a writer that is killed only once it is done.
    ASSERT_EQ(WTERMSIG(change_in_child([] {})), SIGKILL);
    const std::string newFile = read_file(settings_path());
    ASSERT_NE(newFile, OLD_FILE);
    ASSERT_NE(newFile.find(NEW_VALUE), std::string::npos);

    struct Point {
        const char* name;
        std::function<void()> prepare;
        int signal;
    } points[] = {
        {"before the first byte", killed_after(0), SIGXFSZ},
        {"after one byte", killed_after(1), SIGXFSZ},
        {"after a page", killed_after(4096), SIGXFSZ},
        {"half way", killed_after(newFile.size() / 2), SIGXFSZ},
        {"one byte short", killed_after(newFile.size() - 1), SIGXFSZ},
        {"just before the rename",
         [] { zirt::platform::set_profile_rename_seam([] { raise(SIGKILL); }); }, SIGKILL},
        {"after the rename", [] {}, SIGKILL},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.name);
        write_file(settings_path(), OLD_FILE);
        int status = change_in_child(point.prepare);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), point.signal);
        std::string now = read_file(settings_path());
        EXPECT_TRUE(now == OLD_FILE || now == newFile) << now.size() << " bytes, a mix";
        EXPECT_EQ(now == newFile, std::string(point.name) == "after the rename");
    }
    // What the killed writers left, a later writer of this process takes as theirs only once
    // they are long gone; the settings file itself is whole.
    write_the_change();
    EXPECT_TRUE(read_file(settings_path()) == newFile);
}

// Someone who may write in the settings folder swaps the temporary file for a link to a file of
// their choice between its writing and its rename.
const char* plantedTemporary = nullptr;

void plant_link_in_place_of_the_temporary() {
    for (const auto& entry : std::filesystem::directory_iterator(settings_folder())) {
        std::string name = entry.path().filename().string();
        if (name.rfind(".ZIRT.INI.zirt-", 0) == 0 && !entry.is_symlink()) {
            std::filesystem::remove(entry.path());
            std::filesystem::create_symlink(plantedTemporary, entry.path());
        }
    }
}

TEST(SettingsFileReplacement, ALinkPlantedInPlaceOfTheTemporaryIsNeverRenamedIntoPlace) {
    std::filesystem::create_directories(settings_folder());
    write_file(settings_path(), OLD_FILE);
    const std::string victim = test_directory() + "/victim.txt";
    write_file(victim, "the victim's own text\n");
    plantedTemporary = victim.c_str();
    zirt::platform::set_profile_rename_seam(&plant_link_in_place_of_the_temporary);
    EXPECT_FALSE(WritePrivateProfileString("Characters", "Hero", NEW_VALUE.c_str(), "ZIRT.INI"));
    zirt::platform::set_profile_rename_seam(nullptr);

    EXPECT_FALSE(std::filesystem::is_symlink(settings_path()));
    EXPECT_TRUE(read_file(settings_path()) == OLD_FILE);
    EXPECT_EQ(read_file(victim), "the victim's own text\n");
    // The next write is not fooled by the link left lying there, and is whole.
    EXPECT_TRUE(WritePrivateProfileString("Characters", "Hero", "x", "ZIRT.INI"));
    EXPECT_EQ(read_file(victim), "the victim's own text\n");
    EXPECT_NE(read_file(settings_path()).find("Hero=x"), std::string::npos);
}

}  // namespace
}  // namespace zirt::testing
