#include "platform/kernel/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fresh_state.h"

namespace {

using zirt::platform::open_dos_files;
using zirt::testing::read_file;
using zirt::testing::write_file;

constexpr UINT READ_ERROR = static_cast<UINT>(HFILE_ERROR);

TEST(DosFiles, CreateWriteSeekReadRoundTrip) {
    HFILE file = _lcreat("round.txt", ATTR_NORMAL);
    ASSERT_GT(file, 0);
    EXPECT_EQ(_lwrite(file, "hello world", 11), 11u);
    EXPECT_EQ(_llseek(file, 6, FILE_BEGIN), 6);
    char buffer[16] = {};
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 0u);
    EXPECT_EQ(_llseek(file, -5, FILE_END), 6);
    EXPECT_EQ(_llseek(file, 2, FILE_CURRENT), 8);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(read_file("round.txt"), "hello world");
}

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
    HFILE writer = _lopen("modes.txt", OF_WRITE | OF_SHARE_DENY_NONE);
    EXPECT_EQ(_lread(writer, &byte, 1), READ_ERROR);
    _lclose(reader);
    _lclose(writer);
    EXPECT_EQ(_lopen("modes.txt", 3), HFILE_ERROR);
}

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
        ASSERT_LT(open.size(), 1000u);
    }
    EXPECT_GE(open.size(), 200u);
    for (HFILE file : open) {
        _lclose(file);
    }
}

TEST(DosFiles, FailuresReportHfileError) {
    mkdir("folder", 0755);
    mkfifo("pipe", 0644);
    write_file("ro.txt", "r");
    chmod("ro.txt", 0444);
    bool root = geteuid() == 0;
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
    for (HFILE bad : {HFILE{0}, HFILE{-1}, HFILE{7}, HFILE{255}, HFILE{300}}) {
        EXPECT_EQ(_lread(bad, &byte, 1), READ_ERROR) << bad;
        EXPECT_EQ(_lwrite(bad, &byte, 1), READ_ERROR) << bad;
        EXPECT_EQ(_llseek(bad, 0, FILE_BEGIN), HFILE_ERROR) << bad;
        EXPECT_EQ(_lclose(bad), HFILE_ERROR) << bad;
    }
    write_file("s.txt", "s");
    HFILE file = _lopen("s.txt", OF_READ);
    EXPECT_EQ(_llseek(file, 0, 7), HFILE_ERROR);
    EXPECT_EQ(_llseek(file, -10, FILE_BEGIN), HFILE_ERROR);
    _lclose(file);
    EXPECT_EQ(_lclose(file), HFILE_ERROR);
}

TEST(DosFiles, ReadOnlyAttributeMakesAFileWithoutWritePermission) {
    HFILE file = _lcreat("locked.txt", ATTR_READONLY);
    ASSERT_GT(file, 0);
    EXPECT_EQ(_lwrite(file, "ok", 2), 2u);  // the creating handle may still write
    _lclose(file);
    struct stat info {};
    ASSERT_EQ(stat("locked.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u);
}

// Small writes are gathered; every way of looking at the file sees them in order.
TEST(DosFiles, BufferedWritesAreSeenByReadsSeeksCloseAndFlush) {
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
    _lwrite(file, "gh", 2);
    EXPECT_EQ(_lwrite(file, big.data(), static_cast<UINT>(big.size())), big.size());
    _lclose(file);
    std::string all = read_file("gathered.txt");
    ASSERT_EQ(all.size(), 2006u + big.size());
    EXPECT_EQ(all.substr(2000, 6), "cdefgh");
}

TEST(DosFiles, CharacterDevicesCanBeWritten) {
    HFILE sink = _lopen("/dev/null", OF_WRITE);
    ASSERT_GT(sink, 0);
    EXPECT_EQ(_lwrite(sink, "gone", 4), 4u);
    _lclose(sink);
}

// A file is itself under every name: its own, a symbolic link, a hard link; a copy is another file.
TEST(DosFiles, SameFileIsTheFileNotTheName) {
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
        EXPECT_EQ(zirt::platform::same_dos_file(other, one), c.same) << c.name;
        EXPECT_EQ(zirt::platform::same_dos_file(one, other), c.same) << c.name;
        _lclose(other);
        EXPECT_FALSE(zirt::platform::same_dos_file(other, one)) << c.name;  // closed
    }
    EXPECT_FALSE(zirt::platform::same_dos_file(0, one));
    _lclose(one);
}

}  // namespace
