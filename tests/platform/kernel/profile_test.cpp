// Reading profile files: parsing, cutting to the buffer, listings, integers, the cache's change
// detection and input that is not a profile file at all.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/api.h"
#include "platform/kernel/profile.h"
#include "support/fresh_state.h"

namespace {

using namespace std::string_literals;
using zirt::testing::write_file;

// Writes small profile files, reads them back through GetPrivateProfileString and
// GetPrivateProfileInt, and compares the results with tables of expected values. lookup and list
// wrap the string call in a buffer with guard bytes, and names cuts the placed listing out of what
// list returns. Parsed files stay cached between calls, so a test that changes a file it has
// already read must start a new turn with next_turn, fetch a message or clear the cache before
// reading it again. The later tests feed damaged, huge and special files through the same helpers.
constexpr const char* DEFAULT = "(default)";
// Bytes kept behind the size the call is told about. An overrun of up to eight bytes lands here
// and shows up as a changed '#'.
constexpr size_t GUARD = 8;

// The value placed in a buffer of the given size; checks the count, the terminator and that
// nothing was written past the buffer.
std::string lookup(const char* section, const char* key, const char* file, int size = 256,
                   const char* defaultValue = DEFAULT) {
    // With size 17 the string holds 25 bytes, the call is told 17, and bytes 17 to 24 must still
    // be '#' afterwards. The size must be at least 1, because the check below needs a count
    // smaller than it.
    std::string buffer(static_cast<size_t>(size) + GUARD, '#');
    int count = GetPrivateProfileString(section, key, defaultValue, buffer.data(), size, file);
    // The count leaves out the terminator, so size - 1 is the largest that can be right.
    EXPECT_TRUE(count >= 0 && count < size) << count;
    EXPECT_EQ(buffer[static_cast<size_t>(count)], '\0');
    EXPECT_EQ(buffer.substr(static_cast<size_t>(size)), std::string(GUARD, '#'));
    // Cutting by the count and not at the first NUL keeps a stray NUL inside the value visible to
    // the comparison.
    return buffer.substr(0, static_cast<size_t>(count));
}

// A listing as the call left it. The count covers the names with their own terminators but not the
// closing one, which is why the raw buffer is kept for checking what follows.
struct Listing {
    int count;
    std::string buffer;  // the whole buffer, guard bytes after it
};

// Asks for names instead of a value by passing a null key: the keys of the section, or the section
// names when the section is null too.
Listing list(const char* section, const char* file, int size = 256) {
    std::string buffer(static_cast<size_t>(size) + GUARD, '#');
    // A default is passed although listings are expected to ignore it; text from it in an empty
    // listing would fail the tests that expect a count of 0.
    int count = GetPrivateProfileString(section, nullptr, DEFAULT, buffer.data(), size, file);
    EXPECT_EQ(buffer.substr(static_cast<size_t>(size)), std::string(GUARD, '#'));
    return {count, buffer};
}

// The placed names with the final terminator.
std::string names(const Listing& listing) {
    // The extra byte is the closing terminator: a count of 6 for "A\0b\0C\0" takes 7 bytes.
    return listing.buffer.substr(0, static_cast<size_t>(listing.count) + 1);
}

// The cache looks at a file on disk once a turn of the message loop: a change made by another
// program shows from the next turn on.
void next_turn() {
    zirt::platform::begin_profile_turn();
}

// Sets access and modification time to a whole second. The change time cannot be set this way and
// moves to the present. A failed assertion leaves just this helper, so the calling test goes on.
void set_mtime(const std::string& path, time_t seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// ---- cutting and the buffer

TEST(ProfileRead, CutsValueAndDefaultToSizeLessOne) {
    // The value has 20 characters, so size 21 is the smallest that holds it with its terminator.
    // Size 20 loses the J, 17 leaves 16 characters, and 1 has room for the terminator alone. The
    // default is cut by the same rule: size 4 turns "default-value" into "def".
    write_file("t.ini", "[S]\nlong=0123456789ABCDEFGHIJ\n");
    struct Case {
        const char* key;
        const char* defaultValue;
        int size;
        const char* expected;
    } cases[] = {
        {"long", DEFAULT, 17, "0123456789ABCDEF"},
        {"long", DEFAULT, 20, "0123456789ABCDEFGHI"},
        {"long", DEFAULT, 21, "0123456789ABCDEFGHIJ"},
        {"long", DEFAULT, 1, ""},
        {"missing", "default-value", 4, "def"},
        {"missing", "default-value", 64, "default-value"},
        {"missing", nullptr, 16, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " size " + std::to_string(c.size));
        EXPECT_EQ(lookup("S", c.key, "t.ini", c.size, c.defaultValue), c.expected);
    }
    // Calls the function directly to pin the return value after a cut: 16 characters placed, not
    // the 20 the file holds.
    std::string buffer(32, '#');
    EXPECT_EQ(GetPrivateProfileString("S", "long", "", buffer.data(), 17, "t.ini"), 16);
}

TEST(ProfileRead, NoRoomPlacesNothing) {
    write_file("t.ini", "[S]\nk=v\n");
    for (int size : {0, -1, -100}) {
        // lookup cannot serve here, since no count is below a size of 0 or less. Comparing the
        // four bytes shows that not even a terminator was written.
        char buffer[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(GetPrivateProfileString("S", "k", "d", buffer, size, "t.ini"), 0);
        EXPECT_EQ(GetPrivateProfileString("S", nullptr, "d", buffer, size, "t.ini"), 0);
        EXPECT_EQ(std::string(buffer, 4), "####");
    }
    EXPECT_EQ(GetPrivateProfileString("S", "k", "d", nullptr, 16, "t.ini"), 0);
}

TEST(ProfileRead, NoFileNameGivesDefault) {
    EXPECT_EQ(lookup("S", "k", nullptr), DEFAULT);
    EXPECT_EQ(lookup("S", "k", ""), DEFAULT);
    EXPECT_EQ(list("S", nullptr).count, 0);
}

// ---- parsing rules

const std::string RULES =
    "key=before any section\n"
    "[Greetings]\n"
    "greet=hello\n"
    "  Spaced  =   inner  blanks kept \t \n"
    "tell=\"tells you\",1\n"
    "quoted = \" padded \" \n"
    "eq=a=b\n"
    "; hidden=comment\n"
    " \t;indented=comment\n"
    "no equals sign\n"
    " = empty key\n"
    "GREET=second\n"
    "empty=\n"
    "blank=  \t\n"
    "[ Trimmed ] text after\n"
    "k=v\n"
    "[Unclosed\n"
    "u=1\n"
    "[greetings]\n"
    "late=merged\n"
    "greet=third\n"
    "[]\n"
    "orphan=x\n"
    "[\xC3\x84rger]\n"
    "k=umlaut\n"
    "[Bytes]\n"
    "nul=ab\0cd=ef\n"s
    "cr=a\rb\n"
    "high=\xff\xfe\n";

// Looks up entries of RULES by section and key. The first match wins, so "hello" beats the later
// GREET=second and greet=third, and the repeated [greetings] adds its keys to the first block,
// which is how "late" is found. A NUL ends a line's content, giving "ab", while a CR in the middle
// of a line stays in the value.
TEST(ProfileRead, ParsingRules) {
    // The s suffix on one piece of RULES makes the whole joined literal a std::string, so the NUL
    // in the middle does not cut off the lines after it.
    write_file("t.ini", RULES);
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> expected;  // none: the default
    } cases[] = {
        {"Greetings", "Greet", "hello"},
        {"GREETINGS", "spaced", "inner  blanks kept"},
        {"Greetings", "tell", "\"tells you\",1"},
        {"Greetings", "quoted", "\" padded \""},
        {"Greetings", "eq", "a=b"},
        {"Greetings", "empty", ""},
        {"Greetings", "blank", ""},
        {"Greetings", "late", "merged"},
        {" Greetings\t", " greet ", "hello"},
        {"Greetings", "hidden", std::nullopt},
        {"Greetings", "; hidden", std::nullopt},
        {"Greetings", "indented", std::nullopt},
        {"Greetings", "no equals sign", std::nullopt},
        {"Greetings", "", std::nullopt},
        {"Greetings", "key", std::nullopt},
        {"Trimmed", "K", "v"},
        {"Unclosed", "u", "1"},
        {"", "orphan", std::nullopt},
        {"", "key", std::nullopt},
        {"\xC3\x84rger", "k", "umlaut"},
        {"\xC3\xA4rger", "k", std::nullopt},  // bytes >= 0x80 are not folded
        {"Bytes", "nul", "ab"},
        {"Bytes", "cr", "a\rb"},
        {"Bytes", "high", "\xff\xfe"},
        {"Missing", "greet", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // A present but blank value must read as an empty string, while an absent key must give
        // DEFAULT. The optional keeps these two outcomes apart in the table.
        EXPECT_EQ(lookup(c.section, c.key, "t.ini"), c.expected.value_or(DEFAULT));
    }
    // Names appear as first spelled and once each, so GREET and the second greet add nothing.
    // "late" comes last because its block does. Comment lines, the line without an equals sign and
    // the one with a blank key are left out.
    EXPECT_EQ(names(list("greetings", "t.ini")),
              "greet\0Spaced\0tell\0quoted\0eq\0empty\0blank\0late\0\0"s);
    // The repeated [greetings] is not listed again, [] is skipped, blanks inside brackets are
    // trimmed, and a header without its closing bracket still counts.
    EXPECT_EQ(names(list(nullptr, "t.ini")),
              "Greetings\0Trimmed\0Unclosed\0\xC3\x84rger\0Bytes\0\0"s);
}

TEST(ProfileRead, LineEndingsAreEquivalent) {
    // The last variant ends in a lone CR, which must be dropped: b reads as "2" and not "2\r".
    const char* variants[] = {
        "[S]\na=1\nb=2\n",   "[S]\r\na=1\r\nb=2\r\n", "[S]\na=1\nb=2",
        "[S]\r\na=1\r\nb=2", "[S]\r\na=1\nb=2\r\n",   "[S]\na=1\nb=2\r",
    };
    for (const char* text : variants) {
        SCOPED_TRACE(text);
        write_file("t.ini", text);
        // The same path is rewritten within one turn. The variants are expected to give equal
        // answers, so a stale cached copy would let a broken one pass unnoticed.
        zirt::platform::clear_profile_cache();
        EXPECT_EQ(lookup("S", "a", "t.ini"), "1");
        EXPECT_EQ(lookup("S", "b", "t.ini"), "2");
        EXPECT_EQ(names(list("S", "t.ini")), "a\0b\0\0"s);
    }
}

// ---- listings

TEST(ProfileList, KeysInFileOrderAsSpelled) {
    write_file("t.ini", "[S]\nA=1\nb=2\nC=3\n");
    Listing listing = list("s", "t.ini");
    // Three one-letter names with a terminator each make 6; the closing terminator is not counted.
    EXPECT_EQ(listing.count, 6);
    EXPECT_EQ(names(listing), "A\0b\0C\0\0"s);
    EXPECT_EQ(lookup("S", "c", "t.ini"), "3");
}

TEST(ProfileList, PlacesOnlyWholeNames) {
    // With their terminators the names take 6, 3, 11 and 2 bytes, running to 6, 9, 20 and 22, and
    // the closing terminator needs one more. Size 23 therefore holds the full list, while size 22
    // drops C and returns 20. At size 9, Be would need 10 bytes, so just Alpha is placed and the
    // count is 6.
    write_file("t.ini", "[S]\nAlpha=1\nBe=2\nLongername=3\nC=4\n");
    struct Case {
        int size;
        int count;
        std::string expected;
    } cases[] = {
        {256, 22, "Alpha\0Be\0Longername\0C\0\0"s},
        {23, 22, "Alpha\0Be\0Longername\0C\0\0"s},
        {22, 20, "Alpha\0Be\0Longername\0\0"s},
        {20, 9, "Alpha\0Be\0\0"s},  // C would fit, but the list stops at the first that does not
        {10, 9, "Alpha\0Be\0\0"s},
        {9, 6, "Alpha\0\0"s},
        {7, 6, "Alpha\0\0"s},
        {6, 0, "\0\0"s},
        {2, 0, "\0\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Listing listing = list("S", "t.ini", c.size);
        EXPECT_EQ(listing.count, c.count);
        // Compares up to the closing terminator; what lies between it and the end of the given
        // size is left unchecked.
        EXPECT_EQ(listing.buffer.substr(0, c.expected.size()), c.expected);
    }
    // Kept out of the table because an empty list otherwise ends in two terminators and here there
    // is room for one. The guard check in list catches a second.
    Listing tiny = list("S", "t.ini", 1);
    EXPECT_EQ(tiny.count, 0);
    EXPECT_EQ(tiny.buffer.substr(0, 1), "\0"s);
}

TEST(ProfileList, MissingOrEmptyGivesEmptyList) {
    write_file("t.ini", "[Empty]\n; only a comment\n[S]\nk=1\n");
    struct Case {
        const char* section;
        const char* file;
    } cases[] = {
        {"Empty", "t.ini"}, {"Missing", "t.ini"}, {"S", "absent.ini"}, {nullptr, "absent.ini"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section ? c.section : "(sections)");
        Listing listing = list(c.section, c.file, 8);
        EXPECT_EQ(listing.count, 0);
        // An empty section, a missing one and an absent file look the same to the caller: count 0
        // and two terminators.
        EXPECT_EQ(listing.buffer.substr(0, 2), "\0\0"s);
    }
}

// ---- integers

TEST(ProfileInt, ParsesDecimalWithWrapping) {
    // Digits are read up to the first other character and the result is taken modulo 2^32.
    // 99999999999 less 23 times 4294967296 is 1215752191, and -4294967295 wraps round to 1. A sign
    // must be followed directly by a digit, so "- 5" gives 0.
    struct Case {
        const char* text;
        UINT expected;
    } cases[] = {
        {"42", 42},
        {"+7", 7},
        {"-65", static_cast<UINT>(-65)},
        {"007", 7},
        {"12abc", 12},
        {"1 2", 1},
        {"abc", 0},
        {"-", 0},
        {"+", 0},
        {"- 5", 0},
        {"0x1F", 0},
        {"\"5\"", 0},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"4294967297", 1},
        {"99999999999", 1215752191u},
        {"-4294967295", 1},
        {"123456789012345678901234567890", 1312754386u},
    };
    std::string file = "[N]\n";
    // The table index becomes the key, k0, k1 and so on, so one file carries the whole table and
    // both loops must number alike.
    for (size_t i = 0; i < std::size(cases); ++i) {
        file += "k" + std::to_string(i) + " = " + cases[i].text + "\n";
    }
    write_file("n.ini", file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        // The default of 77 shows that text without leading digits, such as "abc", counts as the
        // value 0 and does not fall back to the default.
        EXPECT_EQ(GetPrivateProfileInt("N", ("k" + std::to_string(i)).c_str(), 77, "n.ini"),
                  cases[i].expected);
    }
    // k2 holds -65, whose low byte is 256 - 65 = 191.
    EXPECT_EQ(GetPrivateProfileInt("N", "k2", 0, "n.ini") & 0xFF, 191u);
}

TEST(ProfileInt, DefaultWhenMissingOrEmpty) {
    write_file("n.ini", "[N]\nempty=\nblank=  \nzero=0\n");
    struct Case {
        const char* section;
        const char* key;
        const char* file;
    } cases[] = {{"N", "empty", "n.ini"}, {"N", "blank", "n.ini"},     {"N", "missing", "n.ini"},
                 {"X", "zero", "n.ini"},  {"N", "zero", "absent.ini"}, {nullptr, "zero", "n.ini"},
                 {"N", nullptr, "n.ini"}, {"N", "zero", nullptr}};
    for (const Case& c : cases) {
        // The default of -1 comes back as an unsigned value with its 32 bits set. Unlike a string
        // read, where a blank value is an empty result, an integer read treats blank as missing.
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, -1, c.file), 0xFFFFFFFFu);
    }
    EXPECT_EQ(GetPrivateProfileInt("N", "zero", 5, "n.ini"), 0u);
}

// ---- the settings file

TEST(ProfileRead, SettingsFileIsReadFromSettingsFolder) {
    mkdir((zirt::testing::test_directory() + "/config").c_str(), 0700);
    mkdir(zirt::testing::settings_folder().c_str(), 0700);
    write_file(zirt::testing::settings_folder() + "/ZIRT.INI", "[S]\nk=settings\n");
    write_file("ZIRT.INI", "[S]\nk=working directory\n");
    // Both files bear the same name but different values, so the answer tells which was read. The
    // bare name leads to the settings folder in either case of letters; a path with "./" stays in
    // the working directory.
    EXPECT_EQ(lookup("S", "k", "zirt.ini"), "settings");
    EXPECT_EQ(lookup("S", "k", "ZIRT.INI"), "settings");
    EXPECT_EQ(lookup("S", "k", "./ZIRT.INI"), "working directory");
}

// ---- change detection

TEST(ProfileCache, SeesSameSizeRewriteRightAfterRead) {
    for (int round = 0; round < 50; ++round) {
        char text[32];
        // Four padded digits keep the text at 11 bytes in every round, so the size gives no hint
        // of a change, and quick rewrites may share a timestamp.
        std::snprintf(text, sizeof text, "[S]\nk=%04d\n", round);
        write_file("t.ini", text);  // in place: same inode, same size
        next_turn();
        // The value starts at offset 6, after "[S]\nk=".
        ASSERT_EQ(lookup("S", "k", "t.ini"), std::string(text + 6, 4)) << round;
    }
}

// Stores through a shared mapping into a page that is already dirty leave the file's times and
// size as they were, just as a rewrite within one timestamp tick does on a coarse filesystem.
TEST(ProfileCache, SeesChangeThatLeavesTheSignatureAlone) {
    write_file("t.ini", "[S]\nk=aaaa\n");
    int fd = open("t.ini", O_RDWR);
    ASSERT_GE(fd, 0);
    // 11 bytes is the length of the text. The mapping stays usable after the descriptor is closed.
    void* mapped = mmap(nullptr, 11, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    char* text = static_cast<char*>(mapped);
    // The first store dirties the page and may move the file's times; the store after the first
    // stat is the one under test.
    text[6] = 'b';
    next_turn();
    EXPECT_EQ(lookup("S", "k", "t.ini"), "baaa");
    struct stat before {};
    ASSERT_EQ(stat("t.ini", &before), 0);
    text[7] = 'b';
    struct stat after {};
    ASSERT_EQ(stat("t.ini", &after), 0);
    next_turn();
    EXPECT_EQ(lookup("S", "k", "t.ini"), "bbaa");
    munmap(mapped, 11);
    // Whether the second store moves the times is up to the kernel and filesystem. If it did, the
    // lookups above have still been checked, but the test reports a skip because the intended
    // condition did not arise.
    if (after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
        after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
        after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
        GTEST_SKIP() << "the second store changed the file's times";
    }
}

TEST(ProfileCache, SeesRewriteThatRestoresModificationTime) {
    const time_t past = time(nullptr) - 3600;
    write_file("t.ini", "[S]\nk=aaaa\n");
    set_mtime("t.ini", past);
    EXPECT_EQ(lookup("S", "k", "t.ini"), "aaaa");
    write_file("t.ini", "[S]\nk=bbbb\n");
    // Size and modification time now equal those of the first version, so they cannot reveal the
    // rewrite. The change time still differs where the clock's resolution allows.
    set_mtime("t.ini", past);
    next_turn();
    EXPECT_EQ(lookup("S", "k", "t.ini"), "bbbb");
}

TEST(ProfileCache, SeesReplacedVanishedAndRetargetedFiles) {
    write_file("t.ini", "[S]\nk=first\n");
    EXPECT_EQ(lookup("S", "k", "t.ini"), "first");
    write_file("new.ini", "[S]\nk=renamed\n");
    // The path now names another inode, where the rewrites in earlier tests kept the same one.
    ASSERT_EQ(rename("new.ini", "t.ini"), 0);
    next_turn();
    EXPECT_EQ(lookup("S", "k", "t.ini"), "renamed");
    ASSERT_EQ(unlink("t.ini"), 0);
    next_turn();
    EXPECT_EQ(lookup("S", "k", "t.ini"), DEFAULT);
    EXPECT_EQ(list(nullptr, "t.ini").count, 0);
    write_file("t.ini", "[S]\nk=back\n");
    next_turn();
    EXPECT_EQ(lookup("S", "k", "t.ini"), "back");

    write_file("a.ini", "[S]\nk=aaaa\n");
    write_file("b.ini", "[S]\nk=bbbb\n");
    ASSERT_EQ(symlink("a.ini", "link.ini"), 0);
    EXPECT_EQ(lookup("S", "k", "link.ini"), "aaaa");
    ASSERT_EQ(unlink("link.ini"), 0);
    // The link's path is unchanged and both targets have the same size, so the change lies in
    // which file the link leads to.
    ASSERT_EQ(symlink("b.ini", "link.ini"), 0);
    next_turn();
    EXPECT_EQ(lookup("S", "k", "link.ini"), "bbbb");
}

// Each message taken from the queue is a new turn, so a label run for it reads the file as it
// is now; GetMessage is one too.
TEST(ProfileCache, SeesAChangeAtTheNextMessage) {
    const char* texts[] = {"[S]\nk=aaaa\n", "[S]\nk=bbbb\n", "[S]\nk=cccc\n"};
    write_file("t.ini", texts[0]);
    EXPECT_EQ(lookup("S", "k", "t.ini"), "aaaa");
    MSG msg{};
    write_file("t.ini", texts[1]);
    // Posting first gives PeekMessage something to remove and keeps GetMessage below from waiting.
    // next_turn is left out on purpose, since taking the message must start the turn.
    ASSERT_EQ(PostMessage(0, WM_USER, 0, 0), TRUE);
    ASSERT_EQ(PeekMessage(&msg, 0, 0, 0, PM_REMOVE), TRUE);
    EXPECT_EQ(lookup("S", "k", "t.ini"), "bbbb");
    write_file("t.ini", texts[2]);
    ASSERT_EQ(PostMessage(0, WM_USER, 0, 0), TRUE);
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0), TRUE);
    EXPECT_EQ(lookup("S", "k", "t.ini"), "cccc");
}

TEST(ProfileCache, StaysRightBeyondItsBound) {
    // The test relies on this being more files than the cache keeps. If that bound is raised past
    // 150, the count here must grow with it.
    const int files = 150;
    auto name = [](int i) { return "f" + std::to_string(i) + ".ini"; };
    for (int i = 0; i < files; ++i) {
        write_file(name(i), "[S]\nk=" + std::to_string(i) + "\n");
    }
    // The second pass returns to files that may have been dropped meanwhile. f0.ini is rewritten
    // after a pass with k still 0, so the same comparison holds for it again.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < files; ++i) {
            ASSERT_EQ(lookup("S", "k", name(i).c_str()), std::to_string(i));
        }
        write_file(name(0), "[S]\nk=0\nextra=1\n");
        next_turn();
    }
    EXPECT_EQ(lookup("S", "extra", name(0).c_str()), "1");
}

// ---- hostile input

TEST(ProfileHostile, MalformedTexts) {
    // A NUL before the bracket stops a line from being a header, while a NUL inside the brackets
    // ends the name, so "[S\0junk]" is S. In "k\0=1" the equals sign comes after the NUL, the line
    // is no key, and the next k gives "2". The name also ends at the first closing bracket, which
    // makes "[S]]]" plain S.
    struct Case {
        std::string text;
        const char* expected;  // S/k
    } cases[] = {
        {"", DEFAULT},
        {"[", DEFAULT},
        {"]", DEFAULT},
        {"=", DEFAULT},
        {"[S", DEFAULT},
        {"[S]\n=\n", DEFAULT},
        {"[]\nk=x\n", DEFAULT},
        {"\r\n\r", DEFAULT},
        {"\0[S]\nk=1"s, DEFAULT},
        {"[S\0junk]\nk=1"s, "1"},
        {"[S]\r\r\nk=1", "1"},
        {"[S]\nk\0=1\nk=2"s, "2"},
        {"[S]]]\nk=[x]\n", "[x]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        write_file("t.ini", c.text);
        zirt::platform::clear_profile_cache();
        EXPECT_EQ(lookup("S", "k", "t.ini"), c.expected);
        // The results are dropped; the calls run for the guard check inside list.
        list(nullptr, "t.ini");
        list("S", "t.ini");
    }
}

TEST(ProfileHostile, BinaryBytesAroundAKnownSection) {
    std::string bytes;
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (int i = 0; i < 65536; ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        bytes += static_cast<char>(state >> 24);
    }
    // The line break in front puts the header at the start of a line whatever the last random byte
    // is.
    write_file("t.ini", bytes + "\n[Known]\nkey=value\n" + bytes);
    EXPECT_EQ(lookup("Known", "key", "t.ini"), "value");
    EXPECT_GT(list(nullptr, "t.ini", 1 << 16).count, 0);
    EXPECT_EQ(GetPrivateProfileInt("Known", "key", 3, "t.ini"), 0u);
}

TEST(ProfileHostile, MegabyteLines) {
    const std::string huge(1 << 20, 'x');
    write_file("t.ini", "[S]\nvalue=" + huge + "\n" + huge + "=long key\nlast=1");
    EXPECT_EQ(lookup("S", "value", "t.ini", (1 << 20) + 1), huge);
    EXPECT_EQ(lookup("S", "value", "t.ini", 17), huge.substr(0, 16));
    EXPECT_EQ(lookup("S", huge.c_str(), "t.ini"), "long key");
    // "value" needs 6 bytes, but the megabyte name after it cannot fit in 64. The listing ends
    // there, though "last" would have had room.
    EXPECT_EQ(names(list("S", "t.ini", 64)), "value\0\0"s);
    EXPECT_EQ(lookup("S", "last", "t.ini"), "1");

    write_file("one.ini", "[S]\nk=" + huge);  // no line end at all
    EXPECT_EQ(lookup("S", "k", "one.ini", 4), "xxx");
}

TEST(ProfileHostile, NotARegularFile) {
    ASSERT_EQ(mkdir("folder.ini", 0755), 0);
    ASSERT_EQ(mkfifo("fifo.ini", 0644), 0);  // opening it to read must not wait for a writer
    // A folder, a pipe, a device and a path through a missing folder must answer just like an
    // absent file. Waiting on the pipe would hang the test instead of failing it.
    for (const char* file : {"folder.ini", "fifo.ini", "/dev/null", "missing/t.ini"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(lookup("S", "k", file), DEFAULT);
        EXPECT_EQ(list(nullptr, file).count, 0);
        EXPECT_EQ(GetPrivateProfileInt("S", "k", 9, file), 9u);
    }
}

TEST(ProfileHostile, SizeLimit) {
    const std::string head = "[S]\nk=1\n";
    const size_t limit = size_t{16} << 20;
    // The head is 8 bytes and the padding is one long comment line, bringing the file to exactly
    // 16777216 bytes. That size is still read; one more byte makes the whole file give defaults.
    std::string bytes = head + std::string(limit - head.size(), ';');
    write_file("limit.ini", bytes);
    EXPECT_EQ(lookup("S", "k", "limit.ini"), "1");
    write_file("over.ini", bytes + ";");
    EXPECT_EQ(lookup("S", "k", "over.ini"), DEFAULT);
    // Growing past the limit after it was read makes it unreadable too.
    write_file("limit.ini", bytes + ";");
    next_turn();
    EXPECT_EQ(lookup("S", "k", "limit.ini"), DEFAULT);
}

}  // namespace
