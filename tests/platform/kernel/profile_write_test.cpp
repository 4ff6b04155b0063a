// Writing profile files: where edits land, what they keep, what is refused, and how the file on
// disk is replaced.
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel/dos_files.h"
#include "platform/kernel/process_signals.h"
#include "platform/kernel/profile.h"
#include "support/fresh_state.h"

namespace {

using namespace std::string_literals;
using zirt::testing::read_file;
using zirt::testing::settings_folder;
using zirt::testing::write_file;

// Edits profile files with WritePrivateProfileString and checks both sides of the result: the
// exact bytes on disk through read_file, and what the process itself now reads through lookup.
// Folder listings from entries reveal temporary files left behind or files created by a refused
// call. The last tests interrupt a write just before its rename, partly in forked children,
// through a hook that raises the signal number held in signalAtRename. That hook stays installed
// until it is replaced, so the test process resets it before writing again.
constexpr const char* DEFAULT = "(default)";

// Reads through the cache, unlike read_file, so comparing the two shows whether a write reached
// both. The values used here are far shorter than the buffer.
std::string lookup(const char* section, const char* key, const char* file) {
    char buffer[256];
    int count = GetPrivateProfileString(section, key, DEFAULT, buffer, sizeof buffer, file);
    return std::string(buffer, static_cast<size_t>(count));
}

// Includes hidden names and the entries "." and "..", so expected sets must list those too. A set
// makes the comparison independent of directory order. A folder that cannot be opened gives an
// empty set.
std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            names.insert(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

mode_t permissions(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    // Drops the file type and keeps the permission bits with set-id and sticky. If stat failed,
    // the failure is recorded and the zeroed structure gives 0.
    return info.st_mode & 07777;
}

std::string trimmed(std::string text) {
    // For text made of blanks the search finds nothing and the erase empties the string. The next
    // search then returns npos, and npos + 1 wraps to 0, which is a valid position in an empty
    // string.
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

TEST(ProfileWrite, EditsLandWhereTheyBelong) {
    // A null value removes the key and a null key removes the section. The table fixes where new
    // lines go: after the last key of the section's last block, or right after a header without
    // keys, so trailing comments and blank lines stay below. For "[S]\na=1\n; note\n" the new line
    // lands before the note. Added lines take CR LF in a file that uses it.
    struct Case {
        const char* what;
        std::optional<std::string> before;  // none: no file
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        {"replace keeps spelling and blanks", "[S]\nGreet = old \n", "s", "GREET", "new",
         "[S]\nGreet = new \n"},
        {"replace the first duplicate", "[S]\nk=1\nk=2\n", "S", "k", "9", "[S]\nk=9\nk=2\n"},
        {"replace in a repeated section", "[S]\na=1\n[T]\n[s]\nk=1\n", "S", "k", "2",
         "[S]\na=1\n[T]\n[s]\nk=2\n"},
        {"replace an empty value", "[S]\nk=\n", "S", "k", "v", "[S]\nk=v\n"},
        {"set an empty value", "[S]\nk=old\n", "S", "k", "", "[S]\nk=\n"},
        {"add after the last key line", "[S]\na=1\n; note\n\n[T]\nb=2\n", "S", "new", "v",
         "[S]\na=1\nnew=v\n; note\n\n[T]\nb=2\n"},
        {"add after the last key of a repeated section", "[S]\na=1\n[T]\n[S]\nb=2\n\n", "S", "n",
         "v", "[S]\na=1\n[T]\n[S]\nb=2\nn=v\n\n"},
        {"add after a lone header", "[S]\n; c\n[T]\n", "S", "n", "v", "[S]\nn=v\n; c\n[T]\n"},
        {"add after an unterminated last line", "[S]\na=1", "S", "n", "v", "[S]\na=1\nn=v"},
        {"add after an unterminated header", "[S]", "S", "n", "v", "[S]\nn=v"},
        {"key before any section is not the section's", "k=1\n[S]\n", "S", "k", "2",
         "k=1\n[S]\nk=2\n"},
        {"new file", std::nullopt, "S", "k", "v", "[S]\nk=v\n"},
        {"new section after a blank line", "[A]\nx=1\n", "S", "k", "v", "[A]\nx=1\n\n[S]\nk=v\n"},
        {"new section after an unterminated line", "[A]\nx=1", "S", "k", "v",
         "[A]\nx=1\n\n[S]\nk=v\n"},
        {"new section after an existing blank line", "[A]\nx=1\n\n", "S", "k", "v",
         "[A]\nx=1\n\n[S]\nk=v\n"},
        {"CR LF file: new section", "[A]\r\nx=1\r\n", "S", "k", "v",
         "[A]\r\nx=1\r\n\r\n[S]\r\nk=v\r\n"},
        {"CR LF file: new key", "[A]\r\nx=1\r\n", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"},
        {"names and value trimmed, quotes kept", std::nullopt, " S\t", " k ", "  \"a b\" ,1 ",
         "[S]\nk=\"a b\" ,1\n"},
        {"null value removes every copy", "[S]\nk=1\nx=2\nK=3\n[T]\nk=4\n", "S", "k", nullptr,
         "[S]\nx=2\n[T]\nk=4\n"},
        {"null value on an unterminated last line", "[S]\na=1\nb=2", "S", "B", nullptr,
         "[S]\na=1\n"},
        {"null key removes every block", ";top\n[S]\na=1\n;c\n\n[T]\nb=2\n[s]\nc=3\n", "S", nullptr,
         nullptr, ";top\n[T]\nb=2\n"},
        {"removing what is absent", "[S]\na=1", "S", "zz", nullptr, "[S]\na=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the result of the previous case, so a case without a starting text really begins
        // with no file.
        unlink("t.ini");
        if (c.before) {
            write_file("t.ini", *c.before);
        }
        lookup(c.section, c.key ? c.key : "k", "t.ini");  // cached before the write
        ASSERT_EQ(WritePrivateProfileString(c.section, c.key, c.value, "t.ini"), TRUE);
        EXPECT_EQ(read_file("t.ini"), c.after);
        if (c.key != nullptr) {
            // No new turn is started, so this also proves that the write refreshed what was cached
            // above. The expected value is trimmed because the file keeps it without outer blanks.
            EXPECT_EQ(lookup(c.section, c.key, "t.ini"), c.value ? trimmed(c.value) : DEFAULT);
        } else {
            // The case with a null key had a=1 in its first [S] block, so finding the default
            // shows that the block is gone.
            EXPECT_EQ(lookup(c.section, "a", "t.ini"), DEFAULT);
        }
    }
}

TEST(ProfileWrite, KeepsEveryOtherLineByteForByte) {
    // Mixes a byte order mark, both line endings, control and high bytes, a NUL, text after
    // headers and a last line without an end. Parsing the file and writing it out anew from its
    // keys would lose these.
    const std::string before =
        "\xEF\xBB\xBF; first\r\n"
        "[S]\n"
        "  a\t=\t1  \n"
        "odd \x01\x7f\xff line\n"
        "nul=x\0junk=here\n"s
        "cr=in\rside\n"
        "[T] trailing\n"
        "t=1\n"
        "[s]junk\n"
        "k=old\n"
        "; tail\n"
        "\n\n"
        "tail without line end \xfe";
    write_file("t.ini", before);

    // The expected text is edited step by step along with the file, so the three writes depend on
    // their order.
    std::string expected = before;
    expected.replace(expected.find("k=old"), 5, "k=new");
    ASSERT_EQ(WritePrivateProfileString("S", "k", "new", "t.ini"), TRUE);
    EXPECT_EQ(read_file("t.ini"), expected);

    // The new line goes after k=new, in the second block of S, six characters past where that text
    // starts. It ends in CR LF as the file's first line does, although its neighbours end in LF.
    expected.insert(expected.find("k=new\n") + 6, "added=1\r\n");
    ASSERT_EQ(WritePrivateProfileString("S", "added", "1", "t.ini"), TRUE);
    EXPECT_EQ(read_file("t.ini"), expected);

    // Removal takes the lines from the [T] header up to the next header, including the text behind
    // the bracket.
    expected.erase(expected.find("[T]"), expected.find("[s]") - expected.find("[T]"));
    ASSERT_EQ(WritePrivateProfileString("T", nullptr, nullptr, "t.ini"), TRUE);
    EXPECT_EQ(read_file("t.ini"), expected);
}

TEST(ProfileWrite, RefusesInputThatWouldChangeTheStructure) {
    // Refused are blank or missing section names, a closing bracket or line break in one, blank
    // keys, keys holding "=" or a line break, keys that start with ";" or "[" after trimming, and
    // line breaks in the value. Written out, such text would read back as other lines or names. A
    // null value does not lift the check on the key.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {nullptr, "k", "v"}, {nullptr, nullptr, nullptr}, {"", "k", "v"},
        {" \t", "k", "v"},   {"a]b", "k", "v"},           {"a\nb", "k", "v"},
        {"S\r", "k", "v"},   {"", nullptr, nullptr},      {"S", "", "v"},
        {"S", " \t", "v"},   {"S", "a=b", "v"},           {"S", ";k", "v"},
        {"S", " [k", "v"},   {"S", "k\n", "v"},           {"S", "", nullptr},
        {"S", "k", "a\nb"},  {"S", "k", "a\r"},
    };
    const std::string before = "[S]\nk=1\n";
    write_file("t.ini", before);
    const std::set<std::string> files = entries(".");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.section ? c.section : "(null)") + "/" +
                                              (c.key ? c.key : "(null)")));
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, "t.ini"), FALSE);
        // The same input is tried on a file that does not exist; the folder listing below proves
        // that refusal comes without creating it.
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, "new.ini"), FALSE);
        EXPECT_EQ(read_file("t.ini"), before);
        EXPECT_EQ(entries("."), files);
    }
    EXPECT_EQ(WritePrivateProfileString("S", "k", "v", nullptr), FALSE);
}

TEST(ProfileWrite, SettingsFileGoesToItsOwnFolder) {
    // Lower case is accepted, but the file made is named ZIRT.INI. The write also creates the
    // folders it needs, open to the owner alone.
    ASSERT_EQ(WritePrivateProfileString("S", "k", "v", "zirt.ini"), TRUE);
    const std::string config = zirt::testing::test_directory() + "/config";
    EXPECT_EQ(permissions(config), 0700u);
    EXPECT_EQ(permissions(settings_folder()), 0700u);
    EXPECT_EQ(permissions(settings_folder() + "/ZIRT.INI"), 0600u);
    EXPECT_EQ(read_file(settings_folder() + "/ZIRT.INI"), "[S]\nk=v\n");
    // The exact set shows that no temporary file stayed next to the settings.
    EXPECT_EQ(entries(settings_folder()), (std::set<std::string>{".", "..", "ZIRT.INI"}));
    EXPECT_EQ(access("ZIRT.INI", F_OK), -1);
    EXPECT_EQ(lookup("S", "k", "ZIRT.INI"), "v");
}

TEST(ProfileWrite, KeepsPermissionBits) {
    write_file("t.ini", "[S]\nk=1\n");
    // chmod sets the mode exactly, where a mode given at creation would pass through the umask.
    // The write puts a new file in place of the old one, so these bits have to be carried over.
    ASSERT_EQ(chmod("t.ini", 0640), 0);
    ASSERT_EQ(WritePrivateProfileString("S", "k", "2", "t.ini"), TRUE);
    EXPECT_EQ(permissions("t.ini"), 0640u);
    ASSERT_EQ(WritePrivateProfileString("S", "k", "2", "new.ini"), TRUE);
    // A new file outside the settings folder can be read by others, in contrast to the 0600 of the
    // settings file.
    EXPECT_EQ(permissions("new.ini"), 0644u);
}

TEST(ProfileWrite, WritesThroughSymbolicLinks) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    write_file("sub/real.ini", "[S]\nk=1\n");
    ASSERT_EQ(symlink("real.ini", "sub/link.ini"), 0);  // relative to the link's folder
    // The chain runs from chain.ini to sub/link.ini to sub/real.ini. Resolving the second step
    // from the working directory would end at real.ini beside the chain instead.
    ASSERT_EQ(symlink("sub/link.ini", "chain.ini"), 0);
    ASSERT_EQ(symlink("made.ini", "dangling.ini"), 0);

    ASSERT_EQ(WritePrivateProfileString("S", "k", "2", "chain.ini"), TRUE);
    ASSERT_EQ(WritePrivateProfileString("S", "k", "3", "dangling.ini"), TRUE);

    struct stat info {};
    for (const char* link : {"chain.ini", "sub/link.ini", "dangling.ini"}) {
        // lstat examines the link itself. Renaming the new text over the given path would have
        // left a regular file here and the real file unchanged.
        ASSERT_EQ(lstat(link, &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
    }
    EXPECT_EQ(read_file("sub/real.ini"), "[S]\nk=2\n");
    // Writing through a link whose target is missing creates the target.
    EXPECT_EQ(read_file("made.ini"), "[S]\nk=3\n");
    EXPECT_EQ(lookup("S", "k", "chain.ini"), "2");
}

TEST(ProfileWrite, FailureLeavesEverythingAsItWas) {
    ASSERT_EQ(mkdir("folder.ini", 0755), 0);
    write_file("plain", "not a folder");
    // A link to itself can never be resolved to a file.
    ASSERT_EQ(symlink("loop.ini", "loop.ini"), 0);
    const std::string big = "[S]\nk=1\n" + std::string(size_t{16} << 20, ';');
    write_file("big.ini", big);
    // The head takes 8 bytes, so this file is exactly at the 16 MiB limit and readable. Replacing
    // "1" with "22" would add one byte, and the write must be refused rather than leave a file
    // that can no longer be read.
    write_file("edge.ini", "[S]\nk=1\n" + std::string((size_t{16} << 20) - 8, ';'));
    const std::set<std::string> files = entries(".");
    for (const char* file :
         {"folder.ini", "missing/t.ini", "plain/t.ini", "loop.ini", "big.ini", "edge.ini"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(WritePrivateProfileString("S", "k", "22", file), FALSE);
        EXPECT_EQ(entries("."), files);
        // Renaming onto a folder fails, and nothing may have been left inside it either.
        EXPECT_EQ(entries("folder.ini"), (std::set<std::string>{".", ".."}));
    }
    EXPECT_EQ(read_file("big.ini"), big);
    EXPECT_EQ(read_file("edge.ini").size(), size_t{16} << 20);  // the edit would pass the limit
}

TEST(ProfileWrite, NothingToChangeStillSucceeds) {
    write_file("t.ini", "[S]\nk = v\n");
    struct stat before {};
    ASSERT_EQ(stat("t.ini", &before), 0);
    EXPECT_EQ(WritePrivateProfileString("S", "K", "v", "t.ini"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("S", "gone", nullptr, "t.ini"), TRUE);
    EXPECT_EQ(WritePrivateProfileString("T", nullptr, nullptr, "t.ini"), TRUE);
    struct stat after {};
    ASSERT_EQ(stat("t.ini", &after), 0);
    // A replaced file would have a new inode, so an equal one shows that the three calls left the
    // file in place. The first of them names the key in another case and gives the value it
    // already has.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read_file("t.ini"), "[S]\nk = v\n");

    // Removing from an absent file has nothing to do: it succeeds and must not create the file.
    EXPECT_EQ(WritePrivateProfileString("S", "k", nullptr, "absent.ini"), TRUE);
    EXPECT_EQ(access("absent.ini", F_OK), -1);
}

TEST(ProfileWrite, CacheFollowsChangesAroundAWrite) {
    write_file("t.ini", "[S]\nk=aaaa\n");
    EXPECT_EQ(lookup("S", "k", "t.ini"), "aaaa");
    // Changed behind the cache's back: the write must start from what is on disk.
    write_file("t.ini", "[S]\nk=bbbb\n");
    ASSERT_EQ(WritePrivateProfileString("S", "n", "1", "t.ini"), TRUE);
    // Holding both bbbb and the new key shows that the edit was applied to the text on disk and
    // not to the cached aaaa.
    EXPECT_EQ(read_file("t.ini"), "[S]\nk=bbbb\nn=1\n");
    EXPECT_EQ(lookup("S", "n", "t.ini"), "1");
    // And a change by another program right after our own write is seen from the next turn on.
    write_file("t.ini", "[S]\nk=cccc\nn=2\n");
    zirt::platform::begin_profile_turn();
    EXPECT_EQ(lookup("S", "k", "t.ini"), "cccc");
    EXPECT_EQ(lookup("S", "n", "t.ini"), "2");
}

// What this process writes shows at once, within the same turn of the message loop: through the
// profile functions, and through a file handle that overwrites or recreates the file.
TEST(ProfileWrite, OwnWritesShowWithinTheTurn) {
    write_file("t.ini", "[S]\nk=aaaa\n");
    // The lookup after this uses up the turn's look at the disk. New values seen from here on must
    // come from the process noting its own writes, not from another check of the file.
    zirt::platform::begin_profile_turn();
    EXPECT_EQ(lookup("S", "k", "t.ini"), "aaaa");
    ASSERT_EQ(WritePrivateProfileString("S", "k", "bbbb", "t.ini"), TRUE);
    EXPECT_EQ(lookup("S", "k", "t.ini"), "bbbb");

    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        HFILE (*open)();
    } cases[] = {
        {"overwritten", [] { return _lopen("t.ini", OF_WRITE); }},
        {"recreated", [] { return _lcreat("t.ini", 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookup("S", "k", "t.ini"), "bbbb");
        HFILE file = c.open();
        ASSERT_NE(file, HFILE_ERROR);
        const char text[] = "[S]\nk=cccc\n";
        // Leaves out the literal's NUL. The 11 bytes match the old length, so overwriting without
        // truncation leaves no tail of the former text.
        ASSERT_EQ(_lwrite(file, text, sizeof text - 1), sizeof text - 1);
        ASSERT_EQ(_lclose(file), 0);
        EXPECT_EQ(lookup("S", "k", "t.ini"), "cccc");
        // Puts bbbb back for the next case, which expects to start from it.
        ASSERT_EQ(WritePrivateProfileString("S", "k", "bbbb", "t.ini"), TRUE);
    }
}

}  // namespace

namespace {

// Held in a global because the hooks capture nothing and have to find the number somewhere. A
// forked child gets its own copy.
int signalAtRename = 0;

// Runs a write in a child that receives `number` between making its temporary file and the
// rename; the child's wait status.
int write_in_child_signalled_at_rename(int number, const char* value) {
    signalAtRename = number;
    pid_t child = fork();
    if (child == 0) {
        // Keeps the kernel from writing a core file for SIGSEGV, which could appear in the folder
        // being compared.
        prctl(PR_SET_DUMPABLE, 0);
        // The child inherits the parent's signal handling, so the default action is restored
        // before take_signals runs; the callers expect the child to die of the signal.
        signal(signalAtRename, SIG_DFL);
        zirt::platform::take_signals();
        zirt::platform::set_profile_rename_seam([] { raise(signalAtRename); });
        WritePrivateProfileString("A", "k", value, "game.ini");
        // Reached if the signal did not end the child. The normal exit status then fails the
        // callers' checks, and _exit skips the cleanup and buffered output copied from the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

void make_old(const std::string& name) {
    timespec times[2] = {};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    // Two minutes back is old enough for the clean-up tested below to treat a file as abandoned.
    times[0].tv_sec -= 120;
    times[1] = times[0];
    EXPECT_EQ(utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

// A signal between the temporary file and its rename: asked to end in order, the process finishes
// the write; dying of the signal, it removes the temporary file on the way.
TEST(ProfileWrite, ASignalDuringTheWriteLeavesNoTemporaryFile) {
    write_file("game.ini", "[A]\nk=old\n");
    // From here SIGTERM is noted instead of ending the process. The hook raises it in the middle
    // of the write, which must still succeed, and end_request reports it afterwards.
    ASSERT_GE(zirt::platform::start_end_requests(), 0);
    signalAtRename = SIGTERM;
    zirt::platform::set_profile_rename_seam([] { raise(signalAtRename); });
    EXPECT_TRUE(WritePrivateProfileString("A", "k", "new", "game.ini"));
    // The hook would otherwise raise the signal again in later writes.
    zirt::platform::set_profile_rename_seam(nullptr);
    EXPECT_EQ(zirt::platform::end_request(), SIGTERM);
    zirt::platform::stop_end_requests();
    EXPECT_EQ(read_file("game.ini"), "[A]\nk=new\n");
    const std::set<std::string> alone{".", "..", "game.ini"};
    EXPECT_EQ(entries("."), alone);

    // The children die before the rename, so the file must keep "new" and the value "lost" must
    // not appear. The unchanged folder listing shows that the temporary file went with them.
    for (const int number : {SIGTERM, SIGHUP, SIGSEGV}) {
        int status = write_in_child_signalled_at_rename(number, "lost");
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << strsignal(number);
        EXPECT_EQ(read_file("game.ini"), "[A]\nk=new\n") << strsignal(number);
        EXPECT_EQ(entries("."), alone) << strsignal(number);
    }
}

// What a process killed outright left behind goes with the next write of the same file, and
// nothing else does: not the files of a live writer (this one's parent), nor young ones, nor those
// of another file, nor what merely looks alike.
TEST(ProfileWrite, ALaterWriteRemovesTheStaleTemporaryFilesOfItsFile) {
    write_file("game.ini", "[A]\nk=old\n");
    // SIGKILL cannot be caught, so this child has no chance to remove its temporary file.
    int status = write_in_child_signalled_at_rename(SIGKILL, "lost");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::string left;
    for (const std::string& name : entries(".")) {
        // rfind with position 0 tests for a prefix.
        if (name.rfind(".game.ini.zirt-", 0) == 0) {
            left = name;
        }
    }
    ASSERT_NE(left, "") << "the killed writer left no temporary file";
    make_old(left);
    // The prefix has 15 characters and the pid runs up to the last dash: in
    // ".game.ini.zirt-4321-AbCdEf" that dash is at 19, so 4 characters give "4321". The child has
    // already been waited for, so its pid no longer names that process.
    const std::string dead = left.substr(15, left.rfind('-') - 15);  // the killed child's pid
    const std::string live = std::to_string(getppid());
    const std::string own = std::to_string(getpid());
    // old asks for a file two minutes old, and kept tells whether it must survive the next write.
    // Files under the test's own pid go even when young, and those of a dead process go once old.
    // The rest differ from a removable name in one point: age, a living owner, another file's
    // name, a pid that is no number, a suffix longer than six characters, or no leading dot.
    const struct {
        std::string name;
        bool old;
        bool kept;
    } planted[] = {
        {".game.ini.zirt-" + own + "-a1B2c3", false, false},
        {".game.ini.zirt-" + dead + "-d4E5f6", true, false},
        {".game.ini.zirt-" + dead + "-young0", false, true},
        {".game.ini.zirt-" + live + "-g7H8i9", true, true},
        {".other.ini.zirt-" + dead + "-j0K1l2", true, true},
        {".game.ini.zirt-12ab-m3N4o5", true, true},
        {".game.ini.zirt-" + dead + "-toolong", true, true},
        {"game.ini.zirt-" + dead + "-p6Q7r8", true, true},
    };
    for (const auto& p : planted) {
        write_file(p.name, "partial");
        // Ageing comes after writing, since the write sets the modification time to the present.
        if (p.old) {
            make_old(p.name);
        }
    }
    // The name fits the pattern fully, with a dead pid and a six-letter suffix, and it is old.
    // Being a folder is what must save it.
    const std::string folder = ".game.ini.zirt-" + dead + "-folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    make_old(folder);

    EXPECT_TRUE(WritePrivateProfileString("A", "k", "new", "game.ini"));
    EXPECT_EQ(read_file("game.ini"), "[A]\nk=new\n");
    // The killed child's own file is absent from this set, so the comparison also demands that it
    // was removed.
    std::set<std::string> expected{".", "..", "game.ini", folder};
    for (const auto& p : planted) {
        if (p.kept) {
            expected.insert(p.name);
        }
    }
    EXPECT_EQ(entries("."), expected);
}

}  // namespace
