// The security of what the program keeps in files: the password goes into none of them, the file
// commands open nothing but regular files, and the files made get the user's umask or tighter.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "connection/log_files.h"
#include "faults/fault_support.h"
#include "platform/api.h"
#include "platform/kernel/instances.h"
#include "script/script_session.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"
#include "support/fresh_state.h"
#include "support/loopback_peer.h"
#include "support/modal_answers.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;

constexpr const char* PASSWORD = "Sesame1";

// A whole run: the password comes on the command line or is typed into the Open dialog, which
// saves the character; the session logs, records and sends the password as its script and the
// person do, and the program's log is open too. No file the program wrote holds it.
TEST(PasswordInFiles, NeverWrittenToTheSettingsTheLogsOrTheRecordFile) {
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed into the dialog" : "on the command line");
        std::filesystem::remove_all(settings_folder());
        for (const char* file : {"hero.log", "all.log", "hero.rec"}) {
            unlink(file);
        }
        reset_program_values();
        zirt::platform::begin_profile_turn();  // a new run of the program, as a new process
        TestUser user;
        ModalAnswers answers(user);
        LoopbackListener host;
        write_file("hero.zrt",
                   "[Scripts]\ninit=log hero.log; rec hero.rec; say PASSWORD; "
                   "say \"my password is \" PASSWORD\n");
        answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k"));
        if (typed) {
            answers.type(std::string("\t") + PASSWORD);  // from the character to the password
        }
        answers
            .press('S', MOD_ALT)  // Save keeps the character in the dialog's list
            .press(VK_RETURN)
            .press('F', MOD_ALT)
            .type("l")
            .type("all.log\r")
            .type("y")
            .type(std::string(PASSWORD) + "\r");
        exit_by_menu(answers);
        std::string line = std::string("-c=Hero ") + (typed ? "" : "-p=" + std::string(PASSWORD)) +
                           " -a=127.0.0.1 -n=" + std::to_string(host.port()) + " -s=hero.zrt";
        EXPECT_EQ(zirt_main(zirt::platform::program_instance(), 0, line.data(), SW_SHOWNORMAL), 0);
        EXPECT_EQ(line.find(PASSWORD), std::string::npos) << line;  // masked where it was given

        LoopbackPeer game = host.accept();
        ASSERT_TRUE(game.valid());
        game.read_available();
        EXPECT_NE(game.received().find("\r\nmy password is " + std::string(PASSWORD) + "\r\n"),
                  std::string::npos)
            << "the host got the password: the test did what it meant to";
        std::string settings = settings_file();
        EXPECT_NE(settings.find("Hero="), std::string::npos) << settings;
        for (const std::string& file :
             {settings, read_file("hero.log"), read_file("all.log"), read_file("hero.rec")}) {
            EXPECT_FALSE(file.empty());
            EXPECT_EQ(file.find(PASSWORD), std::string::npos) << file;
        }
        EXPECT_NE(read_file("hero.rec").find("my password is *******"), std::string::npos);
    }
}

// A host's line reaches `exec` through a trigger whose label starts the program the line names:
// its shell syntax is part of a file name that is looked for and not found; no shell runs it.
TEST(ExecFromHostText, ShellSyntaxInAReceivedLineNeverRuns) {
    ScriptSession script(
        "[Triggers]\ngo=go\n[Scripts]\ninit=trigger go run\n"
        "run=exec TRIGGER_LINE; trigger go run\n");
    script.harness().connect();
    for (const char* line : {"go;touch pwned1", "go $(touch pwned2)", "go `touch pwned3`",
                             "go|touch pwned4", "go && touch pwned5", "go\ttouch pwned6"}) {
        SCOPED_TRACE(line);
        script.harness().host_sends(std::string(line) + "\r\n");
        EXPECT_NE(script.shown().find("Hero!> File not found."), std::string::npos);
    }
    for (const char* never : {"pwned1", "pwned2", "pwned3", "pwned4", "pwned5", "pwned6"}) {
        EXPECT_FALSE(std::filesystem::exists(never)) << never;
    }
}

// Whatever stands at the name instead of a regular file: a device, a link to one, a FIFO (with
// both its ends held, so that an open would succeed at once), a folder.
TEST(FileCommands, SendRecAndLogOpenNothingButRegularFiles) {
    ScriptSession script("");
    BoxReader boxes(script.user());
    ASSERT_EQ(symlink("/dev/zero", "to-zero"), 0);
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    int fifoEnds = open("fifo", O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifoEnds, 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    for (const char* name :
         {"/dev/zero", "/dev/full", "/dev/urandom", "/dev/tty", "to-zero", "fifo", "folder"}) {
        SCOPED_TRACE(name);
        script.run(std::string("send ") + name);
        std::vector<SeenBox> seen = boxes.take();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "Send File");
        EXPECT_NE(seen[0].screen.find("Could not open file"), std::string::npos);
        EXPECT_EQ(script.sent(), "");

        script.run(std::string("log ") + name);
        seen = boxes.take();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "Open Log File");
        EXPECT_EQ(script.session()->logFile, 0);

        script.run(std::string("rec ") + name);  // a record file that cannot be made: no word
        EXPECT_TRUE(boxes.take().empty());
        EXPECT_EQ(script.session()->recordFile, 0);
    }
    char unread = 0;
    EXPECT_EQ(read(fifoEnds, &unread, 1), -1) << "something was written into the FIFO";
    close(fifoEnds);
}

mode_t mode_of(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// New logs and record files get what the umask leaves of rw-rw-rw-; a new settings file is the
// user's alone whatever the umask (it may hold old passwords).
TEST(CreatedFiles, TakeTheUmaskAndTheSettingsFileIsTheUsersAlone) {
    const mode_t old = umask(022);
    for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        std::string tag = std::to_string(mask);
        umask(mask);
        {
            ScriptSession script("");
            script.run("log hero" + tag + ".log; rec hero" + tag + ".rec");
            globalLogFile = open_log_for_append(("all" + tag + ".log").c_str());
            ASSERT_NE(globalLogFile, 0);
            _lclose(globalLogFile);
            globalLogFile = 0;
        }
        for (const std::string& made :
             {"hero" + tag + ".log", "hero" + tag + ".rec", "all" + tag + ".log"}) {
            EXPECT_EQ(mode_of(made), 0666 & ~mask) << made;
        }
        unlink((settings_folder() + "/ZIRT.INI").c_str());
        ASSERT_TRUE(WritePrivateProfileString("Options", "echo_sends", "1", "ZIRT.INI"));
        EXPECT_EQ(mode_of(settings_folder() + "/ZIRT.INI"), 0600u);
        EXPECT_EQ(mode_of(settings_folder()) & 077, 0u);
    }
    umask(old);
}

}  // namespace
}  // namespace zirt::testing
