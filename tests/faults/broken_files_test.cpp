// Settings and script files that are binary, cut short, huge, not files at all, or that change
// while the program uses them: the person learns once of a file that cannot be read, the program
// and its sessions go on, and nothing in the file is lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "faults/fault_support.h"
#include "platform/api.h"
#include "platform/kernel/instances.h"
#include "session/session.h"
#include "shell/frame_window.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/program_windows.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

constexpr off_t HUGE_SIZE = off_t{100} << 20;

// Every byte value, NULs and stray line ends included, around a section that parses.
std::string binary_bytes(const std::string& section) {
    std::string bytes;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) {
            bytes += static_cast<char>((b * 37 + round) & 0xFF);
        }
    }
    return bytes + "\n" + section + bytes;
}

// A 100 MB file made in no time: sparse, its one written line at the start.
void make_huge(const std::string& path, const std::string& start) {
    write_file(path, start);
    ASSERT_EQ(truncate(path.c_str(), HUGE_SIZE), 0);
}

struct FileCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool readable;  // false: the program must say it cannot read it
};

const FileCase FILE_CASES[] = {
    {"binary",
     [](const std::string& path) {
         write_file(path, binary_bytes("[Scripts]\ninit=note read\n[Options]\nkeep=1\n"));
     },
     true},
    {"cut short",
     [](const std::string& path) {
         write_file(path, "[Scripts]\ninit=note read\n[Triggers]\nhungry=\"are hun");
     },
     true},
    {"huge", [](const std::string& path) { make_huge(path, "[Scripts]\ninit=note read\n"); },
     false},
    {"directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }, false},
    {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, false},
};

std::string kept_state(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return "missing";
    }
    if (!S_ISREG(info.st_mode)) {
        return S_ISDIR(info.st_mode) ? "directory" : "other";
    }
    return std::to_string(info.st_size);
}

size_t boxes_captioned(const std::vector<SeenBox>& boxes, const std::string& caption) {
    size_t count = 0;
    for (const SeenBox& box : boxes) {
        count += box.caption == caption ? 1 : 0;
    }
    return count;
}

TEST(BrokenSettingsFile, ProgramStartsSaysSoOnceAndLeavesTheFileAsItWas) {
    for (const FileCase& c : FILE_CASES) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(settings_folder());
        std::filesystem::create_directories(settings_folder());
        zirt::platform::clear_profile_cache();
        const std::string path = settings_folder() + "/ZIRT.INI";
        c.make(path);
        const std::string before = c.readable ? read_file(path) : kept_state(path);
        reset_program_values();
        TestUser user;
        BoxReader boxes(user);
        std::string line;
        ASSERT_TRUE(start_program(zirt::platform::program_instance(), 0, line.data()));
        user.run_until_idle();
        EXPECT_NE(hwndFrame, 0);
        end_started_program();
        std::vector<SeenBox> seen = boxes.take();
        EXPECT_EQ(boxes_captioned(seen, "ZIRT.INI"), c.readable ? 0u : 1u);
        if (c.readable) {
            // Written back with the settings added, every byte that was there kept in order.
            std::string after = read_file(path);
            EXPECT_NE(after.find("host_addr="), std::string::npos);
            size_t at = 0;
            for (char b : before) {
                at = after.find(b, at);
                ASSERT_NE(at, std::string::npos) << "a byte of the file was lost";
                ++at;
            }
        } else {
            EXPECT_EQ(kept_state(path), before);
        }
    }
}

// The script named for a session is one of the broken files; the dialog's own check was passed
// (or the file changed after it).
TEST(BrokenScriptFile, SessionOpensAndSaysOnceWhenTheFileCannotBeRead) {
    ProgramWindows program;
    BoxReader boxes(program.user());
    for (const FileCase& c : FILE_CASES) {
        SCOPED_TRACE(c.name);
        std::string name = std::string(c.name) + ".zrt";
        c.make(test_directory() + "/" + name);
        lstrcpyn(requestCharacter, "Hero", REQUEST_STRING_SIZE);
        requestPassword[0] = '\0';
        lstrcpyn(requestScript, name.c_str(), REQUEST_STRING_SIZE);
        ASSERT_TRUE(create_session_window());
        program.run();
        HWND window = session_window_titled("Hero");
        ASSERT_NE(window, 0);
        std::string shown = ProgramWindows::output(window);
        size_t notices = 0;
        for (size_t at = shown.find("Script file cannot be read"); at != std::string::npos;
             at = shown.find("Script file cannot be read", at + 1)) {
            ++notices;
        }
        EXPECT_EQ(notices, c.readable ? 0u : 1u) << shown;
        EXPECT_EQ(shown.find("Hero!> read") != std::string::npos, c.readable) << shown;
        EXPECT_TRUE(boxes.take().empty());
        SendMessage(hwndMDIClient, WM_MDIDESTROY, window, 0);
        program.run();
    }
}

// Labels are read from the file each time they run, so a change shows at once, even one that
// keeps the file's size and time stamp; a file that vanishes or turns into a folder only takes
// its labels with it.
TEST(ChangingScriptFile, LabelsRunAsTheFileNowSays) {
    ProgramWindows program;
    HWND hero = program.open_session("Hero", "[Scripts]\nlook=say look1\n[HotKeys]\nf1=look\n");
    ASSERT_NE(hero, 0);
    struct stat first {};
    ASSERT_EQ(stat("Hero.zrt", &first), 0);
    struct Step {
        const char* name;
        std::function<void()> change;
        const char* echo;  // what F1 now sends, null for nothing
    } steps[] = {
        {"same size and time",
         [&] {
             write_file("Hero.zrt", "[Scripts]\nlook=say look2\n[HotKeys]\nf1=look\n");
             timespec times[2] = {first.st_atim, first.st_mtim};
             utimensat(AT_FDCWD, "Hero.zrt", times, 0);
         },
         "Hero>> look2"},
        {"replaced by a folder",
         [] {
             unlink("Hero.zrt");
             mkdir("Hero.zrt", 0755);
         },
         nullptr},
        {"back, cut short",
         [] {
             rmdir("Hero.zrt");
             write_file("Hero.zrt", "[Scripts]\nlook=say look3\n[HotKeys]\nf1=lo");
         },
         "Hero>> look3"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        Session* s = ProgramWindows::session(hero);
        SendMessage(s->hwndOutput, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        program.user().press(VK_F1);
        std::string shown = ProgramWindows::output(hero);
        if (step.echo != nullptr) {
            EXPECT_NE(shown.find(step.echo), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown.find(">> look"), std::string::npos) << shown;
        }
        EXPECT_EQ(session_window_titled("Hero"), hero);
    }
}

}  // namespace
}  // namespace zirt::testing

namespace zirt::testing {
namespace {

// Changed by someone else while the program runs: the program's save at exit edits only its own
// keys in the file as it then is, so the other's edit stays; a file that has turned into a folder
// is left alone and the program still ends in order.
TEST(ChangingSettingsFile, AnEditMadeWhileTheProgramRunsSurvivesItsSave) {
    const std::string path = settings_folder() + "/ZIRT.INI";
    struct Change {
        const char* name;
        std::function<void()> change;
        std::function<void()> check;
    } changes[] = {
        {"edited",
         [&] {
             write_file(path, read_file(path) +
                                  "[Characters]\nVillain=,10.0.0.9,23,\n[Mine]\n"
                                  "keep=1\n");
         },
         [&] {
             std::string after = read_file(path);
             EXPECT_NE(after.find("Villain=,10.0.0.9,23,"), std::string::npos) << after;
             EXPECT_NE(after.find("[Mine]\nkeep=1"), std::string::npos) << after;
             EXPECT_NE(after.find("[AppWindow]"), std::string::npos) << after;
         }},
        {"turned into a folder",
         [&] {
             unlink(path.c_str());
             mkdir(path.c_str(), 0700);
         },
         [&] {
             struct stat info {};
             EXPECT_TRUE(stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
             rmdir(path.c_str());
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        ProgramWindows program;
        c.change();
        EXPECT_EQ(program.exit_by_menu(), 0);
        c.check();
    }
}

}  // namespace
}  // namespace zirt::testing

namespace zirt::testing {
namespace {

// Mode 000 does not keep root out, so a child gives up root first. A file it may not read, and
// one in a folder it may not enter, are both refused: said, never taken for a missing file.
TEST(UnreadableFiles, AreRefusedWhereRootWouldReadThem) {
    const std::string dir = test_directory();
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);  // the test's folder, to be entered by the child
    ASSERT_EQ(mkdir((dir + "/sealed").c_str(), 0700), 0);
    write_file(dir + "/sealed/hero.zrt", "[Scripts]\ninit=note read\n");
    write_file(dir + "/locked.zrt", "[Scripts]\ninit=note read\n");
    ASSERT_EQ(chmod((dir + "/locked.zrt").c_str(), 0), 0);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(100);
        }
        int wrong = 0;
        const std::string names[] = {dir + "/locked.zrt", dir + "/sealed/hero.zrt"};
        for (int i = 0; i < 2; ++i) {
            const char* name = names[i].c_str();
            char value[16] = {};
            OFSTRUCT record{};
            wrong |= zirt::platform::profile_file_refused(name) ? 0 : 1 << (3 * i);
            wrong |= GetPrivateProfileString("Scripts", "init", "none", value, 16, name) == 4 &&
                             std::strcmp(value, "none") == 0
                         ? 0
                         : 2 << (3 * i);
            wrong |= OpenFile(name, &record, OF_EXIST) == HFILE_ERROR ? 0 : 4 << (3 * i);
        }
        _exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) {
        GTEST_SKIP() << "cannot give up root here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: refused, read as defaults, OF_EXIST; per file";
    chmod(dir.c_str(), 0700);
}

}  // namespace
}  // namespace zirt::testing
