// The executable itself, started as a user starts it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/single_copy.h"
#include "support/fresh_state.h"

extern char** environ;

namespace zirt::testing {
namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with these arguments in the test's directory and settings folder.
Outcome run_program(std::vector<std::string> arguments) {
    std::string program = ZIRT_EXECUTABLE;
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::string outPath = test_directory() + "/stdout";
    std::string errPath = test_directory() + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    Outcome outcome;
    if (posix_spawn(&child, ZIRT_EXECUTABLE, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = read_file(outPath);
    outcome.err = read_file(errPath);
    return outcome;
}

TEST(Program, VersionAndHelpAnswerAndEnd) {
    Outcome version = run_program({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "ZIRT 0.1k\n");
    EXPECT_EQ(version.err, "");

    Outcome help = run_program({"--help", "mud.example.org", "4000"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part : {"-A=", "-N=", "-S=", "-C=", "-P=", "-D",
                             "address [port [script [character [password]]]]"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part << " in\n" << help.out;
    }
    EXPECT_NE(help.out.find(settings_folder() + "/ZIRT.INI"), std::string::npos) << help.out;
}

TEST(Program, SecondCopyIsRefusedWhateverItsCommandLine) {
    ASSERT_EQ(zirt::platform::take_single_copy_lock(), zirt::platform::CopyLock::Taken);
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{}, {"mud.example.org", "4000", "-p=secret"}, {"-d"}}) {
        Outcome second = run_program(arguments);
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.err, "ZIRT is already running.\n");
        EXPECT_EQ(second.out, "");
    }
    zirt::platform::release_single_copy_lock();
    EXPECT_FALSE(std::filesystem::exists(settings_folder() + "/ZIRT.INI"));
}

}  // namespace
}  // namespace zirt::testing
