/*
 * Exercises OpenFile by mode: OF_PARSE only puts the absolute path in the record, OF_EXIST probes
 * and leaves nothing open, OF_WRITE needs a file that exists unless OF_CREATE is added. Relative
 * names are expected to resolve against test_directory(). Outcomes are read from the return value,
 * from the OFSTRUCT and, for writes, from the file's content.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/dos_files.h"
#include "support/fresh_state.h"

namespace {

using zirt::testing::read_file;
using zirt::testing::test_directory;
using zirt::testing::write_file;

TEST(OpenFile, ParseMakesTheFullPathWithoutTouchingDisk) {
    const std::string here = test_directory();
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"script.zrt", here + "/script.zrt"},
        {"./a/../b//c.zrt", here + "/b/c.zrt"},
        {"/tmp/../etc/./x", "/etc/x"},
        {"/../..", "/"},
        {"sub/", here + "/sub"},
    };
    // In "./a/../b//c.zrt" the dot and "a/.." drop out and the double slash collapses, leaving
    // "/b/c.zrt"; ".." at the root stays at the root.
    for (const Case& c : cases) {
        OFSTRUCT record{};
        EXPECT_EQ(OpenFile(c.name, &record, OF_PARSE), 0) << c.name;
        EXPECT_EQ(std::string(record.szPathName), c.expected) << c.name;
        EXPECT_EQ(record.cBytes, sizeof record);
    }
}

TEST(OpenFile, PathThatDoesNotFitIsAnErrorNeverCut) {
    OFSTRUCT record{};
    std::string fits = "/" + std::string(126, 'f');  // 127 characters and the terminator
    EXPECT_EQ(OpenFile(fits.c_str(), &record, OF_PARSE), 0);
    EXPECT_EQ(std::string(record.szPathName), fits);

    std::string too_long = "/" + std::string(127, 'f');
    EXPECT_EQ(OpenFile(too_long.c_str(), &record, OF_PARSE), HFILE_ERROR);
    EXPECT_EQ(record.szPathName[0], '\0');
    // Directory, slash and name add up to 129 characters whatever the directory's length, so the
    // check must measure the joined path.
    std::string relative(128 - test_directory().size(), 'r');  // fits only as a bare name
    EXPECT_EQ(OpenFile(relative.c_str(), &record, OF_PARSE), HFILE_ERROR);
}

TEST(OpenFile, InvalidNamesAreRejected) {
    OFSTRUCT record{};
    EXPECT_EQ(OpenFile("", &record, OF_PARSE), HFILE_ERROR);
    EXPECT_EQ(OpenFile(nullptr, &record, OF_PARSE), HFILE_ERROR);
    EXPECT_EQ(OpenFile("x", nullptr, OF_PARSE), HFILE_ERROR);
}

TEST(OpenFile, ExistTellsWhetherTheFileCanBeOpened) {
    write_file("here.zrt", "[Scripts]\n");
    OFSTRUCT record{};
    EXPECT_GT(OpenFile("here.zrt", &record, OF_EXIST), 0);
    EXPECT_EQ(std::string(record.szPathName), test_directory() + "/here.zrt");
    // The positive result is not a handle to close: the file is already closed again.
    EXPECT_EQ(zirt::platform::open_dos_files(), 0u);

    EXPECT_EQ(OpenFile("absent.zrt", &record, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, 2);
    EXPECT_EQ(OpenFile("absent/x.zrt", &record, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(OpenFile(".", &record, OF_EXIST), HFILE_ERROR);
}

TEST(OpenFile, ReadOpensTheFileForReading) {
    write_file("send.txt", "block");
    OFSTRUCT record{};
    HFILE file = OpenFile("send.txt", &record, OF_READ);
    ASSERT_GT(file, 0);
    char buffer[8] = {};
    EXPECT_EQ(_lread(file, buffer, 5), 5u);
    EXPECT_STREQ(buffer, "block");
    _lclose(file);
}

TEST(OpenFile, WriteAndCreate) {
    OFSTRUCT record{};
    EXPECT_EQ(OpenFile("new.txt", &record, OF_WRITE), HFILE_ERROR);
    HFILE created = OpenFile("new.txt", &record, OF_CREATE | OF_WRITE);
    ASSERT_GT(created, 0);
    _lwrite(created, "made", 4);
    _lclose(created);
    HFILE writer = OpenFile("new.txt", &record, OF_WRITE);
    ASSERT_GT(writer, 0);
    // One byte over "made" leaves "ade" standing, so OF_WRITE starts at offset 0 and does not
    // truncate.
    _lwrite(writer, "M", 1);
    _lclose(writer);
    EXPECT_EQ(read_file("new.txt"), "Made");
}

}  // namespace
