/*
 * Exercises the 16-bit Windows file calls on top of POSIX files. Small writes are gathered in
 * memory and reach the file through a read, seek, close or flush, through age while the program is
 * busy, or when a fatal signal ends the process. read_file looks at the file without going through
 * a handle, so it shows what has really been handed over. The remaining tests cover handle
 * numbers, failure results, which kinds of file may be opened and when two handles mean the same
 * file. Names are mostly relative, so the files are made in the current directory.
 */
#include "platform/kernel/dos_files.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/process_signals.h"
#include "platform/user/message_queue.h"
#include "support/fresh_state.h"
#include "support/test_clock.h"

namespace {

using zirt::platform::open_dos_files;
using zirt::testing::advance_clock;
using zirt::testing::read_file;
using zirt::testing::write_file;

// _lread and _lwrite return an unsigned count, so their failure value is HFILE_ERROR converted to
// that type.
constexpr UINT READ_ERROR = static_cast<UINT>(HFILE_ERROR);

TEST(DosFiles, CreateWriteSeekReadRoundTrip) {
    HFILE file = _lcreat("round.txt", ATTR_NORMAL);
    ASSERT_GT(file, 0);
    EXPECT_EQ(_lwrite(file, "hello world", 11), 11u);
    EXPECT_EQ(_llseek(file, 6, FILE_BEGIN), 6);
    char buffer[16] = {};
    // Asks for 16 bytes but only 5 are left after position 6; a short count is not an error, and
    // at the very end the count is 0.
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 0u);
    // The file has 11 bytes, so 5 back from the end is 6, and 2 on from there is 8. The result is
    // the new position from the start.
    EXPECT_EQ(_llseek(file, -5, FILE_END), 6);
    EXPECT_EQ(_llseek(file, 2, FILE_CURRENT), 8);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(read_file("round.txt"), "hello world");
}

// Opening for writing neither cuts the file nor moves to its end. The seek does that, and its
// result, 4, is also the old length.
TEST(DosFiles, OpenForWritingThenSeekToEndAppends) {
    write_file("log.txt", "old\n");
    HFILE file = _lopen("log.txt", OF_WRITE);
    ASSERT_GT(file, 0);
    EXPECT_EQ(_llseek(file, 0, FILE_END), 4);
    _lwrite(file, "new\n", 4);
    _lclose(file);
    EXPECT_EQ(read_file("log.txt"), "old\nnew\n");
}

TEST(DosFiles, CreateCutsAnExistingFile) {
    write_file("cut.txt", "long old contents");
    HFILE file = _lcreat("cut.txt", ATTR_NORMAL);
    _lwrite(file, "x", 1);
    _lclose(file);
    EXPECT_EQ(read_file("cut.txt"), "x");
}

// Under DOS a write of zero bytes cuts the file at the current position, which here would leave
// "ke". These calls do not take over that behaviour.
TEST(DosFiles, ZeroByteWriteNeverCutsTheFile) {
    write_file("keep.txt", "keep me");
    HFILE file = _lopen("keep.txt", OF_READWRITE);
    _llseek(file, 2, FILE_BEGIN);
    EXPECT_EQ(_lwrite(file, "", 0), 0u);
    _lclose(file);
    EXPECT_EQ(read_file("keep.txt"), "keep me");
}

TEST(DosFiles, AccessModesAreEnforced) {
    write_file("modes.txt", "abc");
    char byte = 0;
    HFILE reader = _lopen("modes.txt", OF_READ);
    EXPECT_EQ(_lwrite(reader, "z", 1), READ_ERROR);
    // The sharing bits are combined with the access mode and must not disturb it; the file also
    // opens while the reader still has it.
    HFILE writer = _lopen("modes.txt", OF_WRITE | OF_SHARE_DENY_NONE);
    EXPECT_EQ(_lread(writer, &byte, 1), READ_ERROR);
    _lclose(reader);
    _lclose(writer);
    // The access modes are 0, 1 and 2, so 3 names none of them and is refused.
    EXPECT_EQ(_lopen("modes.txt", 3), HFILE_ERROR);
}

// Handles start above 0, and a closed number is given out again while higher ones are still in
// use. Reopening after the first close therefore returns the first number, and the count of open
// files ends where it began.
TEST(DosFiles, HandlesAreSmallReusedAndNeverZero) {
    unsigned before = open_dos_files();
    write_file("a.txt", "a");
    HFILE first = _lopen("a.txt", OF_READ);
    HFILE second = _lopen("a.txt", OF_READ);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(open_dos_files(), before + 2);
    _lclose(first);
    EXPECT_EQ(_lopen("a.txt", OF_READ), first);
    _lclose(first);
    _lclose(second);
    EXPECT_EQ(open_dos_files(), before);
}

TEST(DosFiles, RunningOutOfHandlesFailsCleanly) {
    write_file("many.txt", "m");
    std::vector<HFILE> open;
    for (HFILE file = _lopen("many.txt", OF_READ); file != HFILE_ERROR;
         file = _lopen("many.txt", OF_READ)) {
        open.push_back(file);
        // Ends the loop if opening never fails, which would otherwise run on without limit.
        ASSERT_LT(open.size(), 1000u);
    }
    // The limit may lie anywhere from 200 up to the bound in the loop; the exact number is not
    // fixed here.
    EXPECT_GE(open.size(), 200u);
    for (HFILE file : open) {
        _lclose(file);
    }
}

TEST(DosFiles, FailuresReportHfileError) {
    mkdir("folder", 0755);
    // Opening a FIFO for reading normally waits for a writer. The call below has to come back with
    // an error instead, or the test would hang.
    mkfifo("pipe", 0644);
    write_file("ro.txt", "r");
    chmod("ro.txt", 0444);
    // Root is not held back by permission bits, so the read-only check would fail for it and is
    // left out.
    bool root = geteuid() == 0;
    // The calls run while the table is being filled, so the files above have to exist before it.
    struct Case {
        const char* what;
        HFILE result;
    } cases[] = {
        {"missing file", _lopen("missing.txt", OF_READ)},
        {"empty name", _lopen("", OF_READ)},
        {"null name", _lopen(nullptr, OF_READ)},
        {"directory", _lopen("folder", OF_READ)},
        {"create over a directory", _lcreat("folder", ATTR_NORMAL)},
        {"pipe", _lopen("pipe", OF_READ)},
        {"create in a missing folder", _lcreat("nowhere/x.txt", ATTR_NORMAL)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, HFILE_ERROR) << c.what;
    }
    if (!root) {
        EXPECT_EQ(_lopen("ro.txt", OF_WRITE), HFILE_ERROR);
    }
}

TEST(DosFiles, OperationsOnBadHandlesFail) {
    char byte = 0;
    // 7 and 255 could be handles but are not open here, which relies on earlier tests having
    // closed theirs. 0, -1 and 300 fall outside the range in use.
    for (HFILE bad : {HFILE{0}, HFILE{-1}, HFILE{7}, HFILE{255}, HFILE{300}}) {
        EXPECT_EQ(_lread(bad, &byte, 1), READ_ERROR) << bad;
        EXPECT_EQ(_lwrite(bad, &byte, 1), READ_ERROR) << bad;
        EXPECT_EQ(_llseek(bad, 0, FILE_BEGIN), HFILE_ERROR) << bad;
        EXPECT_EQ(_lclose(bad), HFILE_ERROR) << bad;
    }
    write_file("s.txt", "s");
    HFILE file = _lopen("s.txt", OF_READ);
    // 7 is none of the three seek origins, and the next call would land before the start of the
    // file. Both fail although the handle is good.
    EXPECT_EQ(_llseek(file, 0, 7), HFILE_ERROR);
    EXPECT_EQ(_llseek(file, -10, FILE_BEGIN), HFILE_ERROR);
    _lclose(file);
    // Closing twice reports an error, as the number no longer belongs to an open file.
    EXPECT_EQ(_lclose(file), HFILE_ERROR);
}

TEST(DosFiles, ReadOnlyAttributeMakesAFileWithoutWritePermission) {
    HFILE file = _lcreat("locked.txt", ATTR_READONLY);
    ASSERT_GT(file, 0);
    EXPECT_EQ(_lwrite(file, "ok", 2), 2u);  // the creating handle may still write
    _lclose(file);
    struct stat info {};
    ASSERT_EQ(stat("locked.txt", &info), 0);
    // The mask 0222 holds the write bits of owner, group and others; none may be set.
    EXPECT_EQ(info.st_mode & 0222, 0u);
}

// Small writes are gathered; every way of looking at the file sees them in order.
TEST(DosFiles, BufferedWritesAreSeenByReadsSeeksCloseAndFlush) {
    // The positions add up as follows: 1000 writes of 2 bytes make 2000, "cd" brings the end to
    // 2002 and "ef" to 2004. Reading 4 bytes from 2000 then returns "cdef" and leaves the position
    // at 2004, where "gh" goes.
    HFILE file = _lcreat("gathered.txt", ATTR_NORMAL);
    for (int i = 0; i < 1000; ++i) {
        _lwrite(file, "ab", 2);
    }
    zirt::platform::flush_dos_files();
    EXPECT_EQ(read_file("gathered.txt").size(), 2000u);
    _lwrite(file, "cd", 2);
    EXPECT_EQ(_llseek(file, 0, FILE_END), 2002);
    _lwrite(file, "ef", 2);
    EXPECT_EQ(_llseek(file, 2000, FILE_BEGIN), 2000);
    char tail[5] = {};
    EXPECT_EQ(_lread(file, tail, 4), 4u);
    EXPECT_STREQ(tail, "cdef");
    std::string big(100000, 'x');  // larger than the buffer: written through, after what waits
    // These two bytes are still waiting when the big write comes. They must go out first, or they
    // would land behind it and the text at 2000 would not be "cdefgh".
    _lwrite(file, "gh", 2);
    EXPECT_EQ(_lwrite(file, big.data(), static_cast<UINT>(big.size())), big.size());
    _lclose(file);
    std::string all = read_file("gathered.txt");
    ASSERT_EQ(all.size(), 2006u + big.size());
    EXPECT_EQ(all.substr(2000, 6), "cdefgh");
}

// What the writer took is on disk once the oldest of it is a fifth of a second old, whoever looks
// first: a loop that takes message after message without ever waiting, one that only peeks, or
// the writer going on writing.
TEST(DosFiles, WrittenBytesReachTheFileWithinAFifthOfASecondWhileTheLoopIsBusy) {
    // Each case keeps the program busy twice, before and after the clock is moved on. The first
    // round shows that activity alone does not hand bytes over, the second that age does.
    const struct {
        const char* how;
        void (*busy)(HFILE file);
    } cases[] = {
        {"taking messages",
         [](HFILE) {
             for (int i = 0; i < 3; ++i) {
                 MSG msg{};
                 // A message is posted before each GetMessage, so the call never has to wait; a
                 // wait would hand the bytes over by itself and prove nothing about age.
                 PostMessage(0, WM_USER, 0, 0);
                 GetMessage(&msg, 0, 0, 0);
             }
         }},
        {"peeking",
         [](HFILE) {
             MSG msg{};
             for (int i = 0; i < 300; ++i) {
                 // A look without removal is enough to trigger the hand-over, whether or not a
                 // message is there.
                 PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
             }
         }},
        {"writing",
         [](HFILE file) {
             for (int i = 0; i < 100; ++i) {
                 _lwrite(file, "+", 1);
             }
         }},
    };
    for (const auto& c : cases) {
        // Creating the file anew cuts what the case before left in it.
        HFILE file = _lcreat("busy.log", ATTR_NORMAL);
        ASSERT_GT(file, 0);
        ASSERT_EQ(_lwrite(file, "first line\r\n", 12), 12u);
        c.busy(file);
        EXPECT_EQ(read_file("busy.log"), "") << c.how << ": gathered while fresh";
        // Moves the test clock by the fifth of a second in question, so the test does not have to
        // sleep.
        advance_clock(200);
        c.busy(file);
        // Only the first 12 bytes are compared, because the writing case has put plus signs after
        // them.
        EXPECT_EQ(read_file("busy.log").substr(0, 12), "first line\r\n") << c.how;
        _lclose(file);
    }
}

// A file size limit stands in for a full disk.
class FileSizeLimit {
  public:
    // Lowers only the soft limit. The hard one stays as it was, so that the destructor can raise
    // the soft limit again without special rights.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write fails with an error instead, as it would on a full disk.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &signalBefore_);
    }
    // Both settings belong to the whole process, so they are put back before other tests write
    // larger files.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        sigaction(SIGXFSZ, &signalBefore_, nullptr);
    }
    // A copy would put the old settings back a second time, perhaps while another limit is in
    // force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    struct sigaction signalBefore_ {};
};

// Bytes that could not be handed to the file are reported, never dropped silently: by the next
// _lwrite, which then takes nothing, or by _lclose. Reported once: the writer may go on.
TEST(DosFiles, AFailedHandOverIsReportedByTheNextWriteOrByTheClose) {
    // 150 bytes against a limit of 100: gathering them succeeds, and only the hand-over finds that
    // 50 do not fit.
    const std::string line(150, 'x');
    const auto length = static_cast<UINT>(line.size());
    FileSizeLimit limit(100);

    HFILE closed = _lcreat("closed.log", ATTR_NORMAL);
    EXPECT_EQ(_lwrite(closed, line.data(), length), length);
    // The close is the last chance to report the loss; the 100 bytes that did fit stay in the
    // file.
    EXPECT_EQ(_lclose(closed), HFILE_ERROR);
    EXPECT_EQ(read_file("closed.log").size(), 100u);

    HFILE written = _lcreat("written.log", ATTR_NORMAL);
    EXPECT_EQ(_lwrite(written, line.data(), length), length);
    zirt::platform::flush_dos_files();  // as the loop does before it waits
    // This write reports the earlier failure and takes none of its own bytes. The next one is
    // accepted into the buffer, and since the file is still full the close fails again.
    EXPECT_EQ(_lwrite(written, "more", 4), READ_ERROR);
    EXPECT_EQ(_lwrite(written, "more", 4), 4u);
    EXPECT_EQ(_lclose(written), HFILE_ERROR);

    // Exactly at the limit, so nothing is lost and the close succeeds.
    HFILE fits = _lcreat("fits.log", ATTR_NORMAL);
    EXPECT_EQ(_lwrite(fits, line.data(), 100), 100u);
    EXPECT_EQ(_lclose(fits), 0);
    EXPECT_EQ(read_file("fits.log").size(), 100u);
}

// The same file under another name and handle: reads and seeks see what the writer gathered.
TEST(DosFiles, ASecondHandleOnTheFileSeesWhatTheFirstWrote) {
    HFILE writer = _lcreat("game.log", ATTR_NORMAL);
    // A hard link is a second name for the same file, so a match by name would miss that the two
    // handles belong together.
    ASSERT_EQ(link("game.log", "same.log"), 0);
    HFILE reader = _lopen("same.log", OF_READ);
    ASSERT_GT(reader, 0);
    _lwrite(writer, "first ", 6);
    char seen[16] = {};
    // One byte less than the buffer, so the text keeps its terminator.
    EXPECT_EQ(_lread(reader, seen, sizeof seen - 1), 6u);
    EXPECT_STREQ(seen, "first ");
    _lwrite(writer, "second", 6);
    // The seek to the end counts bytes the other handle has only gathered: 6 and 6 make 12.
    EXPECT_EQ(_llseek(reader, 0, FILE_END), 12);
    _lwrite(writer, "!", 1);
    EXPECT_EQ(_llseek(reader, 6, FILE_BEGIN), 6);
    std::memset(seen, 0, sizeof seen);
    // With the "!" the file has 13 bytes, so 7 are left from position 6.
    EXPECT_EQ(_lread(reader, seen, sizeof seen - 1), 7u);
    EXPECT_STREQ(seen, "second!");
    _lclose(reader);
    _lclose(writer);
}

// In a child that dies of the signal: what it had written is in the file all the same.
int signalToDieOf = 0;
// Set before the fork, so the child finds both values in its own copy of the memory.
void (*wayToDie)() = nullptr;

TEST(DosFiles, AFatalSignalHandsWhatWaitsToTheFile) {
    const struct {
        const char* what;
        int number;
        void (*die)();
    } cases[] = {
        {"abort", SIGABRT, [] { std::abort(); }},
        {"a fault", SIGSEGV,
         [] {
             // A page without access rights makes the store fault reliably; volatile keeps the
             // compiler from dropping it.
             void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile char*>(page) = 1;
         }},
        {"SIGQUIT", SIGQUIT, [] { raise(SIGQUIT); }},
        {"SIGTERM", SIGTERM, [] { raise(SIGTERM); }},
        {"a second end signal during an orderly end", SIGTERM,
         [] {
             // From here on the first end signal is only a request, so the child lives through
             // SIGHUP and must die of the SIGTERM that follows.
             zirt::platform::start_end_requests();
             raise(SIGHUP);  // only asks for the end
             raise(SIGTERM);
         }},
    };
    const std::string piece(100, 'w');
    for (const auto& c : cases) {
        signalToDieOf = c.number;
        wayToDie = c.die;
        pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_DUMPABLE, 0);       // no core file
            // Comes before take_signals, so that the handlers installed there find the default
            // action beneath them and not one inherited from the test program.
            signal(signalToDieOf, SIG_DFL);  // a sanitizer's own handler would end it otherwise
            zirt::platform::take_signals();
            HFILE file = _lcreat("dying.log", ATTR_NORMAL);
            // 140 pieces of 100 bytes make 14000. The handle is neither flushed nor closed, so
            // whatever still waits can reach the file only through the signal handling.
            for (int i = 0; i < 140; ++i) {
                _lwrite(file, piece.data(), static_cast<UINT>(piece.size()));
            }
            wayToDie();
            // Reached only if the signal did not end the child; the parent then sees a normal exit
            // and fails the case. _exit skips the exit handlers copied from the test program.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The status must still name the original signal, so handing the bytes over may not turn
        // the death into an ordinary exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.number)
            << c.what << ": status " << status;
        EXPECT_EQ(read_file("dying.log").size(), 14000u) << c.what;
    }
}

// Only regular files and the null device are files: a device would never end (/dev/zero), fail
// every write (/dev/full) or pass bytes to the terminal (/dev/tty), a FIFO would block the loop.
// The kind is that of what was opened, so a link to a device is refused as the device is.
TEST(DosFiles, OnlyRegularFilesAndTheNullDeviceOpen) {
    write_file("plain.txt", "p");
    ASSERT_EQ(symlink("plain.txt", "to-plain"), 0);
    ASSERT_EQ(symlink("/dev/zero", "to-zero"), 0);
    ASSERT_EQ(symlink("/dev/tty", "to-tty"), 0);
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    const unsigned before = open_dos_files();
    // Opening and OF_EXIST differ in one row: the null device can be opened but does not count as
    // an existing file.
    const struct {
        const char* name;
        bool opens;
        bool exists;  // for OF_EXIST
    } cases[] = {
        {"plain.txt", true, true},   {"to-plain", true, true},    {"/dev/null", true, false},
        {"/dev/zero", false, false}, {"/dev/full", false, false}, {"/dev/urandom", false, false},
        {"/dev/tty", false, false},  {"to-zero", false, false},   {"to-tty", false, false},
        {"fifo", false, false},      {"folder", false, false},
    };
    for (const auto& c : cases) {
        for (int mode : {OF_READ, OF_WRITE, OF_READWRITE}) {
            HFILE file = _lopen(c.name, mode);
            EXPECT_EQ(file > 0, c.opens) << c.name << " mode " << mode;
            // Also called with HFILE_ERROR when the open was refused, which does no more than
            // return an error.
            _lclose(file);
            OFSTRUCT record{};
            file = OpenFile(c.name, &record, static_cast<UINT>(mode));
            EXPECT_EQ(file > 0, c.opens) << c.name << " OpenFile mode " << mode;
            // The error code in the record has to agree with the result: zero when the file
            // opened, nonzero when it was refused.
            EXPECT_EQ(record.nErrCode != 0, !c.opens) << c.name;
            _lclose(file);
        }
        OFSTRUCT record{};
        // OF_EXIST only asks. The handle it returns is not closed here, and the count after the
        // loop shows that none was left open.
        EXPECT_EQ(OpenFile(c.name, &record, OF_EXIST) > 0, c.exists) << c.name << " OF_EXIST";
        // plain.txt and its link are left out because _lcreat would cut the file, through the link
        // as well.
        if (std::strcmp(c.name, "plain.txt") != 0 && std::strcmp(c.name, "to-plain") != 0) {
            HFILE made = _lcreat(c.name, ATTR_NORMAL);
            EXPECT_EQ(made > 0, c.opens) << c.name << " _lcreat";
            _lclose(made);
        }
    }
    EXPECT_EQ(open_dos_files(), before);
    // The null device reports every byte as written and closes without an error, though nothing is
    // kept.
    HFILE sink = _lopen("/dev/null", OF_WRITE);
    EXPECT_EQ(_lwrite(sink, "gone", 4), 4u);
    EXPECT_EQ(_lclose(sink), 0);
}

// A file is itself under every name: its own, a symbolic link, a hard link; a copy is another file.
TEST(DosFiles, SameFileIsTheFileNotTheName) {
    // The copy has the same contents, so a comparison by contents would wrongly call it the same
    // file.
    write_file("one.txt", "same");
    write_file("copy.txt", "same");
    ASSERT_EQ(symlink("one.txt", "soft.txt"), 0);
    ASSERT_EQ(link("one.txt", "hard.txt"), 0);
    HFILE one = _lopen("one.txt", OF_WRITE);
    ASSERT_GT(one, 0);
    _lwrite(one, "x", 1);  // a buffered write changes nothing
    struct Case {
        const char* name;
        bool same;
    } cases[] = {{"one.txt", true}, {"soft.txt", true}, {"hard.txt", true}, {"copy.txt", false}};
    for (const Case& c : cases) {
        HFILE other = _lopen(c.name, OF_READ);
        ASSERT_GT(other, 0) << c.name;
        // Asked in both directions, as the order of the two handles must not matter.
        EXPECT_EQ(zirt::platform::same_dos_file(other, one), c.same) << c.name;
        EXPECT_EQ(zirt::platform::same_dos_file(one, other), c.same) << c.name;
        _lclose(other);
        EXPECT_FALSE(zirt::platform::same_dos_file(other, one)) << c.name;  // closed
    }
    EXPECT_FALSE(zirt::platform::same_dos_file(0, one));
    _lclose(one);
}

}  // namespace
