/*
 * Checks which program ShellExecute starts, with which arguments, directory and descriptors, and
 * which error it gives when it starts none. The fixture points ZIRT_ARGUMENTS_FILE at a report
 * file and narrows PATH to a bin folder that is empty until a test fills it. A started helper
 * inherits both, writes what it sees to the report, and await_report reads that back for
 * comparison. Tests of failures look instead for a missing report or for child processes left
 * behind.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shellapi/shellapi.h"
#include "platform/user/windows.h"
#include "support/file_wait.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// The helper program built beside the tests (write_arguments.cpp).
const std::string HELPER = ZIRT_WRITE_ARGUMENTS;
// The descriptors line of a child that got the three standard descriptors, all on /dev/null, and
// nothing else.
constexpr const char* ONLY_NULL_DESCRIPTORS = "0=/dev/null 1=/dev/null 2=/dev/null";

// The helper's report taken apart: its working directory, its descriptors, then one entry per
// argument, with argv[0] first.
struct Report {
    std::string directory;
    std::string descriptors;
    std::vector<std::string> argv;
};

class ShellExecuteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* path = std::getenv("PATH")) {
            savedPath_ = path;
        }
        // The helper reports getcwd, which has symbolic links resolved, so the expected path must
        // be resolved too or the comparison could fail.
        directory_ = fs::canonical(test_directory()).string();
        reportFile_ = directory_ + "/report.txt";
        setenv("ZIRT_ARGUMENTS_FILE", reportFile_.c_str(), 1);
        fs::create_directory(bin());
        // By default nothing but what a test installs, so no desktop opener.
        setenv("PATH", bin().c_str(), 1);
    }
    void TearDown() override {
        if (savedPath_) {
            setenv("PATH", savedPath_->c_str(), 1);
        } else {
            // PATH was not set before the test, and setting it to an empty string would not be the
            // same state.
            unsetenv("PATH");
        }
        unsetenv("ZIRT_ARGUMENTS_FILE");
    }

    const std::string& dir() const { return directory_; }
    std::string bin() const { return directory_ + "/bin"; }
    // The helper under another name, at a path of the test's choosing.
    static void link_helper(const std::string& path) { fs::create_symlink(HELPER, path); }
    // Writes the bytes and then sets read, write and execute for the owner alone (0700).
    static void write_executable(const std::string& path, const std::string& bytes) {
        write_file(path, bytes);
        fs::permissions(path, fs::perms::owner_all);
    }

    // The helper runs apart from us, so its report is waited for.
    std::optional<Report> await_report() const {
        // The helper renames a finished report into place, so once the file exists it is complete
        // and can be read at once.
        if (!await_file(reportFile_)) {
            return std::nullopt;
        }
        std::istringstream lines(read_file(reportFile_));
        Report report;
        // The order of reads follows the order in which the helper writes: directory, descriptors,
        // arguments. An argument with a line break in it would come back as two.
        std::getline(lines, report.directory);
        std::getline(lines, report.descriptors);
        for (std::string line; std::getline(lines, line);) {
            report.argv.push_back(line);
        }
        return report;
    }
    bool started_nothing() const { return !fs::exists(reportFile_); }

  private:
    // Holds no value when PATH was unset, which TearDown must tell apart from an empty PATH.
    std::optional<std::string> savedPath_;
    std::string directory_;
    std::string reportFile_;
};

// waitpid fails with ECHILD only when there is no child at all. A running child gives 0 and a
// finished one gives its pid, so both count as children, zombies included.
bool has_children() {
    return !(waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

TEST_F(ShellExecuteTest, StartsAProgramWithTheParametersCutAtBlanks) {
    // Descriptors of ours that a careless start would hand on.
    int file = open(dir().c_str(), O_RDONLY);
    // Neither descriptor is marked close-on-exec, so a plain fork and exec would carry both into
    // the helper and add entries to its descriptors line.
    int socketDescriptor = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(file, 0);
    ASSERT_GE(socketDescriptor, 0);

    HINSTANCE result =
        ShellExecute(0, nullptr, HELPER.c_str(), "  one  two\tthree \t ", nullptr, SW_SHOW);
    close(file);
    close(socketDescriptor);

    EXPECT_EQ(result, SE_STARTED);
    EXPECT_FALSE(has_children());  // nothing left for us to reap
    std::optional<Report> report = await_report();
    ASSERT_TRUE(report);
    // No directory was given, so the child starts in the current one, which is the test directory.
    EXPECT_EQ(report->directory, dir());
    EXPECT_EQ(report->descriptors, ONLY_NULL_DESCRIPTORS);
    // Runs of spaces and tabs count as one separator, and those at either end make no empty
    // arguments.
    EXPECT_THAT(report->argv, ElementsAre(HELPER, "one", "two", "three"));
}

TEST_F(ShellExecuteTest, ShellCharactersInTheParametersArePlainWords) {
    const char* parameters =
        "; touch pwned $(touch pwned2) `touch pwned3` | tee pwned4 & \"two words\" 'it' >pwned5";
    ASSERT_EQ(ShellExecute(0, nullptr, HELPER.c_str(), parameters, nullptr, SW_SHOW), SE_STARTED);

    std::optional<Report> report = await_report();
    ASSERT_TRUE(report);
    // Quotes do not group: "two words" arrives as two arguments with the quote marks still on
    // them.
    EXPECT_THAT(report->argv, ElementsAre(HELPER, ";", "touch", "pwned", "$(touch", "pwned2)",
                                          "`touch", "pwned3`", "|", "tee", "pwned4", "&", "\"two",
                                          "words\"", "'it'", ">pwned5"));
    // Had a shell read the line, touch, tee or the redirection would have left these files in the
    // child's directory.
    for (const char* name : {"pwned", "pwned2", "pwned3", "pwned4", "pwned5"}) {
        EXPECT_FALSE(fs::exists(dir() + "/" + name)) << name;
    }
}

TEST_F(ShellExecuteTest, AProgramWhoseNameHoldsShellCharactersRunsUnderThatName) {
    // The file name is used whole, blanks included; only the parameters are cut into words.
    std::string name = dir() + "/odd; touch pwned $(touch pwned2) `touch pwned3`";
    link_helper(name);
    ASSERT_EQ(ShellExecute(0, nullptr, name.c_str(), "x", nullptr, SW_SHOW), SE_STARTED);

    std::optional<Report> report = await_report();
    ASSERT_TRUE(report);
    EXPECT_THAT(report->argv, ElementsAre(name, "x"));
    for (const char* pwned : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(fs::exists(dir() + "/" + pwned)) << pwned;
    }
}

TEST_F(ShellExecuteTest, FilesThatDoNotExistAreNotFound) {
    std::string missing = dir() + "/missing";
    // Besides plain missing names, these are names that a shell would split or run, then an empty
    // and a null one. Each must be looked up as one literal name and not be found.
    const char* files[] = {
        "no-such-program",
        "./no-such-file",
        missing.c_str(),
        "missing; touch pwned",
        "$(touch pwned)",
        "`touch pwned`",
        "x | touch pwned",
        "x && touch pwned",
        "\"quoted name\" pwned",
        "",
        nullptr,
    };
    for (const char* file : files) {
        EXPECT_EQ(ShellExecute(0, nullptr, file, "; touch pwned", nullptr, SW_SHOW), SE_ERR_FNF)
            << (file != nullptr ? file : "(null)");
    }
    EXPECT_FALSE(fs::exists(dir() + "/pwned"));
    EXPECT_FALSE(has_children());
}

TEST_F(ShellExecuteTest, ABareNameIsStartedFromTheFirstPathDirectoryThatHasItAsAProgram) {
    // An empty entry would mean the current directory; a file that is not executable is passed
    // over like a missing one.
    std::string plain = dir() + "/plain";
    fs::create_directory(plain);
    write_file(plain + "/write_arguments", "not a program");
    fs::create_symlink(HELPER, bin() + "/write_arguments");
    // The entries are two empty ones, then plain, then bin. The search must pass over the file in
    // plain, which lacks execute permission, and stop at the link in bin.
    std::string path = "::" + plain + ":" + bin();
    setenv("PATH", path.c_str(), 1);

    ASSERT_EQ(ShellExecute(0, "open", "write_arguments", "a b", nullptr, SW_SHOW), SE_STARTED);
    std::optional<Report> report = await_report();
    ASSERT_TRUE(report);
    // argv[0] is the name as the caller gave it, not the path where it was found.
    EXPECT_THAT(report->argv, ElementsAre("write_arguments", "a", "b"));
}

TEST_F(ShellExecuteTest, ADocumentWithoutAnOpenerHasNoAssociation) {
    write_file("notes.txt", "text");
    link_helper(dir() + "/local-program");  // a bare name never runs from here

    // The files exist, so the answer is a missing association, not a missing file: bin holds no
    // xdg-open to hand them to.
    EXPECT_EQ(ShellExecute(0, nullptr, "notes.txt", nullptr, nullptr, SW_SHOW), SE_ERR_NOASSOC);
    EXPECT_EQ(ShellExecute(0, nullptr, "local-program", nullptr, nullptr, SW_SHOW), SE_ERR_NOASSOC);
    EXPECT_EQ(ShellExecute(0, nullptr, (dir() + "/notes.txt").c_str(), nullptr, nullptr, SW_SHOW),
              SE_ERR_NOASSOC);
    EXPECT_TRUE(started_nothing());
}

TEST_F(ShellExecuteTest, ADocumentGoesToTheOpenerByItsAbsolutePath) {
    // The absolute path also keeps a name like "--help" from reading as an option.
    write_file("--help", "text");
    link_helper(bin() + "/xdg-open");

    ASSERT_EQ(ShellExecute(0, nullptr, "--help", "ignored words", nullptr, SW_SHOW), SE_STARTED);
    std::optional<Report> report = await_report();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->directory, dir());
    EXPECT_EQ(report->descriptors, ONLY_NULL_DESCRIPTORS);
    // The opener gets the document as its only argument; the caller's parameters are dropped.
    EXPECT_THAT(report->argv, ElementsAre("xdg-open", dir() + "/--help"));
}

TEST_F(ShellExecuteTest, RelativeNamesAreTakenInTheDirectoryTheChildStartsIn) {
    fs::create_directory(dir() + "/sub");
    link_helper(dir() + "/sub/tool");

    // Without a directory "./tool" is looked up in the test directory, which has none. With "sub"
    // the same name finds sub/tool, and argv[0] stays as given.
    EXPECT_EQ(ShellExecute(0, nullptr, "./tool", nullptr, nullptr, SW_SHOW), SE_ERR_FNF);
    ASSERT_EQ(ShellExecute(0, nullptr, "./tool", "x", "sub", SW_SHOW), SE_STARTED);
    std::optional<Report> report = await_report();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->directory, dir() + "/sub");
    EXPECT_THAT(report->argv, ElementsAre("./tool", "x"));
}

TEST_F(ShellExecuteTest, ADocumentRelativeToTheDirectoryOpensThere) {
    fs::create_directory(dir() + "/sub");
    write_file("sub/doc.txt", "text");
    link_helper(bin() + "/xdg-open");

    ASSERT_EQ(ShellExecute(0, nullptr, "doc.txt", nullptr, (dir() + "/sub").c_str(), SW_SHOW),
              SE_STARTED);
    std::optional<Report> report = await_report();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->directory, dir() + "/sub");
    // The absolute path is built from the directory passed in, not from the caller's current one.
    EXPECT_THAT(report->argv, ElementsAre("xdg-open", dir() + "/sub/doc.txt"));
}

TEST_F(ShellExecuteTest, ADirectoryThatCannotBeEnteredStartsNothing) {
    // The helper itself exists, so the error can come only from the directory.
    EXPECT_EQ(ShellExecute(0, nullptr, HELPER.c_str(), nullptr, "no-such-dir", SW_SHOW),
              SE_ERR_PNF);
    EXPECT_TRUE(started_nothing());
    EXPECT_FALSE(has_children());
}

TEST_F(ShellExecuteTest, AProgramThatCannotBeExecutedIsAFailureNotAStart) {
    struct Case {
        const char* name;
        const char* bytes;
        HINSTANCE result;
    };
    // Both files have execute permission, so they fail only at the exec. Garbage is refused as a
    // format and must not fall back to a shell, as execvp would do. The script exists, but its
    // interpreter does not, which exec reports as a file not found.
    const Case cases[] = {
        {"garbage", "\x01\x02 not a program\n", SE_ERR_BADFORMAT},
        {"no-interpreter", "#!/no/such/interpreter\n", SE_ERR_FNF},
    };
    for (const Case& c : cases) {
        std::string path = dir() + "/" + c.name;
        write_executable(path, c.bytes);
        EXPECT_EQ(ShellExecute(0, nullptr, path.c_str(), nullptr, nullptr, SW_SHOW), c.result)
            << c.name;
    }
    // A start that fails after forking must still reap its child.
    EXPECT_FALSE(has_children());
}

TEST_F(ShellExecuteTest, OnlyTheDefaultVerbHasAnAssociation) {
    for (const char* verb : {"print", "edit", "explore", "runas"}) {
        EXPECT_EQ(ShellExecute(0, verb, HELPER.c_str(), nullptr, nullptr, SW_SHOW), SE_ERR_NOASSOC)
            << verb;
    }
    // A missing file is reported ahead of a verb without an association.
    EXPECT_EQ(ShellExecute(0, "print", "missing", nullptr, nullptr, SW_SHOW), SE_ERR_FNF);
    // Has to come before the loop below, whose starts create the report.
    EXPECT_TRUE(started_nothing());

    for (const char* verb : {"open", "OPEN", ""}) {
        EXPECT_EQ(ShellExecute(0, verb, HELPER.c_str(), nullptr, nullptr, SW_SHOW), SE_STARTED)
            << verb;
    }
    std::optional<Report> report = await_report();
    ASSERT_TRUE(report);
    // The three starts write the same report, each renamed into place whole, so it does not matter
    // which of them is read.
    EXPECT_THAT(report->argv, ElementsAre(HELPER));
}

}  // namespace
}  // namespace zirt::testing
