/*
 * Checks the text and folder work behind the file dialogs, from matching names and splitting
 * filter lists to resolving typed paths and listing a folder. Pattern and path cases are plain
 * tables of text. The last two tests make real files and folders, because the spelling on disk and
 * the kind of entry change the result.
 */
#include "platform/commdlg/file_listing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fresh_state.h"

namespace zirt::platform::commdlg {
namespace {

using zirt::testing::test_directory;
using zirt::testing::write_file;

TEST(FileListing, PatternsMatchLikeTheOriginalFileSystem) {
    // The match covers the whole name, so *.ZRT does not admit knight.zrt.bak. For abcabd against
    // *abd the star has to be tried again, because the first ab is followed by c. Blanks after a
    // semicolon are skipped, and *.* admits a name without a dot.
    struct Case {
        const char* name;
        const char* patterns;
        bool admitted;
    } cases[] = {
        {"knight.zrt", "*.ZRT", true},
        {"KNIGHT.ZRT", "*.zrt", true},
        {"knight.zrt.bak", "*.ZRT", false},
        {"archive.tar.zrt", "*.ZRT", true},
        {"README", "*.*", true},
        {"README", "*.ZRT", false},
        {"a.log", "*.txt;*.log", true},
        {"a.log", "*.txt; *.log", true},
        {"a.ini", "*.txt;*.log", false},
        {"x1.zrt", "x?.zrt", true},
        {"x12.zrt", "x?.zrt", false},
        {"abcabd", "*abd", true},
        {"star*name", "star*", true},
        {"", "*", true},
        {"anything", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches_patterns(c.name, c.patterns), c.admitted)
            << c.name << " against " << c.patterns;
    }
}

TEST(FileListing, FilterPairsEndAtTheEmptyText) {
    std::vector<FileFilter> pairs =
        parse_filter("ZIRT Scripts (*.ZRT)\0*.ZRT\0All Files (*.*)\0*.*\0\0");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].description, "ZIRT Scripts (*.ZRT)");
    EXPECT_EQ(pairs[0].patterns, "*.ZRT");
    EXPECT_EQ(pairs[1].patterns, "*.*");
    // A description without patterns ends the list; no filter at all admits everything.
    EXPECT_EQ(parse_filter("Logs\0*.LOG\0Dangling\0\0").size(), 1u);
    // The cast gives both list elements one type; a bare nullptr beside a text literal would not
    // compile.
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        std::vector<FileFilter> all = parse_filter(none);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].patterns, "*.*");
    }
}

TEST(FileListing, PathsResolveAgainstTheFolder) {
    // An absolute path ignores the folder, and .. at the root stays there: /home/me has two
    // levels, so the last two of four .. change nothing.
    struct Case {
        const char* typed;
        const char* resolved;
    } cases[] = {
        {"knight.zrt", "/home/me/knight.zrt"},
        {"scripts/knight.zrt", "/home/me/scripts/knight.zrt"},
        {"../you/x", "/home/you/x"},
        {"./a/./b/", "/home/me/a/b"},
        {"/etc/zirt.ini", "/etc/zirt.ini"},
        {"..", "/home"},
        {"../../../..", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolve_path("/home/me", c.typed), c.resolved) << c.typed;
    }
    EXPECT_EQ(parent_folder("/home/me/knight.zrt"), "/home/me");
    EXPECT_EQ(name_part("/home/me/knight.zrt"), "knight.zrt");
}

TEST(FileListing, DefaultExtensionOnlyForANameWithoutOne) {
    std::string dir = test_directory();
    write_file("knight.zrt", "");
    write_file("mage", "");
    std::filesystem::create_directory("rogue.ZRT");
    // A file that differs just in case lends its own spelling, so knight with ZRT gives
    // knight.zrt. A final dot counts as an extension, but the leading dot of .profile does not.
    struct Case {
        const char* typed;
        const char* extension;
        std::string result;
    } cases[] = {
        {"session", "LOG", dir + "/session.LOG"},
        {"session.txt", "LOG", dir + "/session.txt"},
        {"session.", "LOG", dir + "/session."},
        {".profile", "LOG", dir + "/.profile.LOG"},
        {"session", "", dir + "/session"},
        {"knight", "ZRT", dir + "/knight.zrt"},  // the file's own spelling
        {"mage", "ZRT", dir + "/mage.ZRT"},      // "mage" has no extension, so it gets one
        {"rogue", "zrt", dir + "/rogue.zrt"},    // a folder is no file to take the name of
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_default_extension(dir + "/" + c.typed, c.extension), c.result) << c.typed;
    }
}

TEST(FileListing, FoldersThenAdmittedFilesEachSortedWithoutHidden) {
    namespace fs = std::filesystem;
    for (const char* folder : {"beta", "Alpha", ".git", "gamma.zrt"}) {
        fs::create_directory(folder);
    }
    for (const char* file : {"b.zrt", "A.ZRT", "c.txt", ".hidden.zrt", "a.zrt"}) {
        write_file(file, "");
    }
    // The pattern holds back files alone: Alpha and beta are listed though they do not match.
    // Names sort without regard to case, and A.ZRT comes before a.zrt where that leaves a tie.
    FolderListing listing = list_folder(test_directory(), "*.zrt");
    EXPECT_EQ(listing.folders, (std::vector<std::string>{"..", "Alpha", "beta", "gamma.zrt"}));
    EXPECT_EQ(listing.files, (std::vector<std::string>{"A.ZRT", "a.zrt", "b.zrt"}));
    std::vector<std::string> root = list_folder("/", "*.*").folders;
    // empty() is asked first because front() on an empty vector is undefined.
    EXPECT_TRUE(root.empty() || root.front() != "..") << "the root has no ..";
    EXPECT_EQ(list_folder(test_directory() + "/nowhere", "*.*").folders,
              std::vector<std::string>{".."});
}

}  // namespace
}  // namespace zirt::platform::commdlg
