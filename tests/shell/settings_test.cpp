/*
 * Checks how the shell's settings are parsed from ZIRT.INI, given defaults, limited to their
 * ranges and written back. The tests mostly run over a table of cases: each case writes a small
 * profile file, loads it and compares the program-wide values left behind. Those values, the
 * cached profile and the send font outlive a case, so a rewritten file is followed by clearing the
 * cache and a load by deleting its font. The Settings fixture supplies Winsock, the buffers and
 * the local address; the defaults test sets these up itself because it needs another screen for
 * each case.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/api.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell_fixture.h"
#include "support/fresh_state.h"
#include "support/modal_answers.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

using zirt::display::CellSize;

// Written into the file as text and turned into localAddress by inet_addr. The two must agree, or
// load_settings puts up an About box that the test has queued no answer for.
constexpr const char* HOST = "10.1.2.3";

// A comparable, printable copy of WindowPosition, so that one EXPECT_EQ covers a whole rectangle
// and a failure shows its four numbers.
struct Position {
    short left, top, width, height;
    bool operator==(const Position&) const = default;
};

Position position_of(const WindowPosition& p) {
    return {p.left, p.top, p.width, p.height};
}

// Has to stay in the same namespace as Position, where gtest finds it by argument-dependent lookup
// when it prints a failed comparison.
std::ostream& operator<<(std::ostream& out, const Position& p) {
    return out << p.left << "," << p.top << "," << p.width << "," << p.height;
}

// The default text tells an absent key, which gives "(none)", from a key that is present but
// empty, which gives "". The scrollback cases rely on that difference. Values are cut at 255
// characters.
std::string read_setting(const char* section, const char* key) {
    char value[256];
    GetPrivateProfileString(section, key, "(none)", value, sizeof value, "ZIRT.INI");
    return value;
}

// The settings are read on a screen of the given size, by a program that runs on this machine's
// address HOST; a file written by write_settings already names that address, so no About box.
class Settings : public ::testing::Test {
  protected:
    // The default of 80 by 24 cells is 720 by 384 pixels at 9 by 16 a cell, which is where the
    // default frame position 90,48,540,288 in the cases below comes from.
    explicit Settings(CellSize screen = {80, 24}) : user(screen) {}

    // The reset comes first because it clears localAddress, which is then set to HOST for
    // load_settings to compare with host_addr. A failed ASSERT here makes gtest skip the test
    // body, but TearDown still runs.
    void SetUp() override {
        reset_program_values();
        WSADATA data{};
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
        ASSERT_TRUE(allocate_program_buffers());
        localAddress = inet_addr(HOST);
    }
    // Tests that load in a loop have already deleted their font and zeroed the handle; this
    // catches the one that the last load of RoundTripThroughSave leaves. Buffers and Winsock are
    // given back in the reverse order of SetUp.
    void TearDown() override {
        DeleteObject(sendFont);
        sendFont = 0;
        free_program_buffers();
        WSACleanup();
    }

    // The body follows host_addr directly, so keys that stand before its first section header
    // belong to [Options]. That is why some cases can be just "echo_sends=0" without a header.
    static void write_settings(const std::string& body) {
        std::filesystem::create_directories(settings_folder());
        write_file(settings_folder() + "/ZIRT.INI",
                   std::string("[Options]\nhost_addr=") + HOST + "\n" + body);
        // Without this a load could still be answered from the previous case's file.
        zirt::platform::clear_profile_cache();
    }
    // Deletes the font at once so that a table of cases piles up none; sendFontSpec keeps its
    // values and can still be checked. A test that looks at the font itself must call
    // write_settings and load_settings on its own.
    void load(const std::string& body) {
        write_settings(body);
        load_settings();
        DeleteObject(sendFont);
        sendFont = 0;
    }

    // Must be declared before answers, which is built from it: members are constructed in this
    // order and destroyed in the reverse one.
    TestUser user;
    ModalAnswers answers{user};
};

// A quote counts only as the first character of a field and must be closed by the same kind, so
// a"b keeps its quote. Exactly one comma is consumed after the field, so "a,,b" leaves ",b". A
// field too long for the buffer is cut, yet the rest still starts behind the whole field: with
// capacity 4, "abcdef,g" gives "abc" and "g".
TEST(NextField, TakesOneFieldWithItsQuotingRules) {
    struct Case {
        const char* source;
        // Includes the terminating null, so a capacity of 1 leaves room for an empty field only.
        int capacity;
        const char* field;
        const char* rest;
    } cases[] = {
        {"a,b", 32, "a", "b"},
        {"a", 32, "a", ""},
        {"", 32, "", ""},
        {",b", 32, "", "b"},
        {"a,,b", 32, "a", ",b"},
        {"\"a,b\",c", 32, "a,b", "c"},
        {"\"a,b\"", 32, "a,b", ""},
        {"'a,b',c", 32, "a,b", "c"},
        {"'a\",b',c", 32, "a\",b", "c"},
        {"\"a'b\",c", 32, "a'b", "c"},
        {"\"a\"b\",c", 32, "a\"b", "c"},
        {"a\"b,c", 32, "a\"b", "c"},
        {"\"a\" ,b", 32, "a\" ,b", ""},  // a quote is closed only by a comma or the end
        {"\"a,b", 32, "a,b", ""},
        {"\"\",x", 32, "", "x"},
        {"\"", 32, "", ""},
        {"abcdef,g", 4, "abc", "g"},
        {"\"abcdef\",g", 4, "abc", "g"},
        {"abc", 1, "", ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that the cases expecting an empty field show that the terminator
        // was really written.
        char field[32] = "untouched";
        LPCSTR rest = next_field(c.source, field, c.capacity);
        EXPECT_STREQ(field, c.field) << c.source;
        EXPECT_STREQ(rest, c.rest) << c.source;
    }
}

// With no settings file: the About box once, then the defaults. A terminal of 71 columns is 639
// pixels wide and one of 72 is 648, so 640 pixels, the edge of "wide", lies between two sizes.
TEST(SettingsDefaults, FollowTheScreen) {
    struct Case {
        CellSize screen;  // pixels: columns x 9, rows x 16
        // An eighth of the screen in from the corner and three quarters of its size, with the
        // quarter rounded down before it is tripled: 639 / 4 is 159, times 3 is 477, where 639 * 3
        // / 4 would give 479.
        Position app;
        int maximize;
        int fontHeight;
    } cases[] = {
        {{71, 30}, {79, 60, 477, 360}, 0, -14},    // 639 x 480
        {{72, 30}, {81, 60, 486, 360}, 1, -12},    // 648 x 480
        {{114, 48}, {128, 96, 768, 576}, 1, -12},  // 1026 x 768
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.columns);
        reset_program_values();
        // The load of the previous case wrote host_addr into the file. Left in place, it would
        // keep the About box away and the queued answer would never be used.
        std::filesystem::remove_all(settings_folder());
        zirt::platform::clear_profile_cache();
        TestUser user(c.screen);
        ModalAnswers answers(user);
        // Queued before the load, because the box is modal and load_settings cannot go on until it
        // is closed.
        answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k"));
        WSADATA data{};
        WSAStartup(0x0101, &data);
        localAddress = inet_addr(HOST);
        ASSERT_TRUE(allocate_program_buffers());
        load_settings();

        EXPECT_EQ(position_of(appPosition), c.app);
        EXPECT_EQ(appMaximize, c.maximize);
        // The session, prompt and font face defaults are the same for the three screens; just the
        // frame position, its maximize flag and the font height follow the size.
        EXPECT_EQ(position_of(sessionPosition), (Position{10, 10, 300, 200}));
        EXPECT_EQ(sessionMaximize, 0);
        EXPECT_EQ(promptPlacement.x, 10);
        EXPECT_EQ(promptPlacement.y, 0);
        EXPECT_STREQ(sendFontSpec.lfFaceName, "courier new");
        EXPECT_EQ(sendFontSpec.lfHeight, c.fontHeight);
        EXPECT_EQ(sendFontSpec.lfWidth, 0);
        EXPECT_EQ(sendFontSpec.lfWeight, 500);
        // Looks at the font object as well as its description, so a load that filled sendFontSpec
        // without creating the font would fail.
        EXPECT_STREQ(zirt::platform::font_face(sendFont), "courier new");
        EXPECT_EQ(echo_sends, 1);
        EXPECT_STREQ(cmd_prefix, ";");
        EXPECT_STREQ(logFilePath, "zirt.log");
        // No save_settings has run here: the load itself stores the address once the About box has
        // been shown.
        EXPECT_EQ(read_setting("Options", "host_addr"), HOST);

        // This test has no fixture to clean up after it, and the next case's load would overwrite
        // the font handle.
        DeleteObject(sendFont);
        sendFont = 0;
        free_program_buffers();
        WSACleanup();
    }
}

// An empty or missing host_addr counts as a different address. The files are written directly
// because write_settings would put the matching address in front.
TEST_F(Settings, HostAddressOtherThanThisMachinesShowsTheAboutBoxAndIsRewritten) {
    struct Case {
        const char* file;
        bool about;
    } cases[] = {
        {"[Options]\nhost_addr=10.1.2.3\n", false},
        {"[Options]\nhost_addr=10.9.9.9\n", true},
        {"[Options]\nhost_addr=\n", true},
        {"[Options]\necho_sends=0\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::create_directories(settings_folder());
        write_file(settings_folder() + "/ZIRT.INI", c.file);
        zirt::platform::clear_profile_cache();
        if (c.about) {
            answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k"));
        }
        load_settings();
        // A step left over would mean that the expected box never came up.
        EXPECT_EQ(answers.steps_left(), 0u);
        EXPECT_EQ(read_setting("Options", "host_addr"), HOST);
        DeleteObject(sendFont);
        sendFont = 0;
    }
}

// A field has to be a number from end to end: "10 " with its trailing space gives 0, as does "a".
// 65535 still fits in 16 bits and is stored as -1, while 70000 does not fit and gives 0, not its
// low 16 bits. Quotes around a field are dropped and a fifth number is ignored.
TEST_F(Settings, PositionsReadFourNumbersAndZeroForWhatIsMissingOrMalformed) {
    struct Case {
        const char* value;
        Position expected;
    } cases[] = {
        {"1,2,3,4", {1, 2, 3, 4}},         {"1,2", {1, 2, 0, 0}},
        {"10 ,20,30,40", {0, 20, 30, 40}}, {"a,-5,70000,65535", {0, -5, 0, -1}},
        {"1,2,3,4,5", {1, 2, 3, 4}},       {",,,7", {0, 0, 0, 7}},
        {"\"8\",9,10,11", {8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        load(std::string("[AppWindow]\nposition=") + c.value +
             "\n[SessionWindow]\nposition=" + c.value + "\n");
        EXPECT_EQ(position_of(appPosition), c.expected) << c.value;
        EXPECT_EQ(position_of(sessionPosition), c.expected) << c.value;
    }
}

// On this 720-pixel screen a missing frame position means maximized; a given one reads the key.
TEST_F(Settings, MaximizeFlagsAndEmptyPositions) {
    // The two windows differ when there is no position: the frame ignores even an explicit
    // maximize=0 and becomes 1, while the session window still reads its key. An empty position
    // counts as a missing one. The flag keeps its low byte, so 257 becomes 1.
    struct Case {
        const char* body;
        Position app;
        int appMaximize;
        Position session;
        int sessionMaximize;
    } cases[] = {
        {"[AppWindow]\nposition=1,2,3,4\n", {1, 2, 3, 4}, 0, {10, 10, 300, 200}, 0},
        {"[AppWindow]\nposition=1,2,3,4\nmaximize=1\n", {1, 2, 3, 4}, 1, {10, 10, 300, 200}, 0},
        {"[AppWindow]\nmaximize=0\n", {90, 48, 540, 288}, 1, {10, 10, 300, 200}, 0},
        {"[AppWindow]\nposition=\n", {90, 48, 540, 288}, 1, {10, 10, 300, 200}, 0},
        {"[AppWindow]\nposition=1,2,3,4\nmaximize=257\n", {1, 2, 3, 4}, 1, {10, 10, 300, 200}, 0},
        {"[SessionWindow]\nmaximize=1\n", {90, 48, 540, 288}, 1, {10, 10, 300, 200}, 1},
        {"[SessionWindow]\nposition=5,6,7,8\n", {90, 48, 540, 288}, 1, {5, 6, 7, 8}, 0},
    };
    for (const Case& c : cases) {
        load(c.body);
        EXPECT_EQ(position_of(appPosition), c.app) << c.body;
        EXPECT_EQ(appMaximize, c.appMaximize) << c.body;
        EXPECT_EQ(position_of(sessionPosition), c.session) << c.body;
        EXPECT_EQ(sessionMaximize, c.sessionMaximize) << c.body;
    }
}

// The numbers are cut to one byte: 258 is 0x102 and gives 2, -1 gives 255 and -56 gives 200. An
// empty value means the default, but text that is no number gives 0. cmd_prefix holds a character
// code, so 47 is '/'.
TEST_F(Settings, OptionsKeepTheirLowByteAndDefaultWhenEmpty) {
    // Longer than the 127 characters of the log file name that are kept.
    const std::string longName(200, 'L');
    struct Case {
        std::string body;
        int echo;
        int prefix;
        std::string logFile;
        int ansi = 1;
        int telnet = 1;
        int mccp = 1;
    } cases[] = {
        {"", 1, ';', "zirt.log"},
        {"echo_sends=\ncmd_prefix=\nlog_file=\nansi=\ntelnet=\nmccp=\n", 1, ';', "zirt.log"},
        {"echo_sends=0\ncmd_prefix=47\nlog_file=game.log\nansi=0\ntelnet=0\nmccp=0\n", 0, '/',
         "game.log", 0, 0, 0},
        {"echo_sends=258\ncmd_prefix=200\nansi=256\ntelnet=257\nmccp=256\n", 2, 200, "zirt.log", 0,
         1, 0},
        {"echo_sends=-1\ncmd_prefix=-56\n", 255, 200, "zirt.log"},
        {"echo_sends=abc\nansi=abc\ntelnet=abc\nmccp=abc\n", 0, ';', "zirt.log", 0, 0, 0},
        {"log_file=" + longName + "\n", 1, ';', longName.substr(0, 127)},
    };
    for (const Case& c : cases) {
        // 7 is no expected result, so a load that merely left a variable alone would be noticed,
        // also in the cases that expect the default of 1.
        ansi = 7;
        telnet_enabled = 7;
        mccp_enabled = 7;
        load(c.body);
        EXPECT_EQ(ansi, c.ansi) << c.body;
        EXPECT_EQ(echo_sends, c.echo) << c.body;
        // Plain char may be signed, and 200 would then compare as -56.
        EXPECT_EQ(static_cast<unsigned char>(cmd_prefix[0]), c.prefix) << c.body;
        EXPECT_EQ(cmd_prefix[1], '\0');
        EXPECT_EQ(std::string(logFilePath), c.logFile) << c.body;
        EXPECT_EQ(telnet_enabled, c.telnet) << c.body;
        EXPECT_EQ(mccp_enabled, c.mccp) << c.body;
    }
}

// Beyond the Parts: absent, the output pane keeps its 20000 characters and the file gains no key.
TEST_F(Settings, ScrollbackIsReadWithinItsRangeAndWrittenOnlyWhenNotTheDefault) {
    // Zero, negative numbers and text fall back to 20000, while a positive number outside the
    // range moves to its nearer end: 999 becomes 1000 and 16000001 becomes 16000000. A number too
    // long for any integer also ends at the maximum instead of wrapping. Leading blanks and
    // trailing text are tolerated, unlike in the positions.
    struct Case {
        const char* body;
        DWORD scrollback;
        const char* written;
    } cases[] = {
        {"", 20000, "(none)"},
        {"scrollback=\n", 20000, ""},
        {"scrollback=0\n", 20000, "0"},
        {"scrollback=abc\n", 20000, "abc"},
        {"scrollback=-5000\n", 20000, "-5000"},
        {"scrollback=20000\n", 20000, "20000"},
        {"scrollback=100000\n", 100000, "100000"},
        {"scrollback= 250000 lines\n", 250000, "250000"},
        {"scrollback=16000000\n", 16000000, "16000000"},
        {"scrollback=16000001\n", 16000000, "16000000"},
        {"scrollback=99999999999999999999\n", 16000000, "16000000"},
        {"scrollback=999\n", 1000, "1000"},
    };
    for (const Case& c : cases) {
        // write_settings has already opened [Options], so these cases also need the keys of a
        // repeated section to be found.
        load(std::string("[Options]\n") + c.body);
        EXPECT_EQ(scrollback, c.scrollback) << c.body;
        // With the default in force the save leaves the key as it stands, so "abc" and "0" survive
        // in the file. Any other value is written in its loaded form, which turns " 250000 lines"
        // into "250000".
        save_settings();
        EXPECT_EQ(read_setting("Options", "scrollback"), c.written) << c.body;
    }
}

// An empty value gives the default 10,0, but once there is text a missing or malformed number is
// 0: "7" gives 7,0 and "x,4" gives 0,4.
TEST_F(Settings, PromptPlacementReadsTwoNumbers) {
    struct Case {
        const char* value;
        int left;
        int top;
    } cases[] = {{"3,4", 3, 4}, {"7", 7, 0}, {"x,4", 0, 4}, {"", 10, 0}, {"-20,-30,9", -20, -30}};
    for (const Case& c : cases) {
        load(std::string("[PromptWindow]\nplacement=") + c.value + "\n");
        EXPECT_EQ(promptPlacement.x, c.left) << c.value;
        EXPECT_EQ(promptPlacement.y, c.top) << c.value;
    }
}

// A one-digit weight counts in hundreds, so 7 is 700; 10 to 99 gives 0, and from 100 on the number
// is taken as it is. The face keeps 31 characters, which with the null fill the 32 of a LOGFONT
// face name.
TEST_F(Settings, SendFontFaceAndWeightRules) {
    struct Case {
        const char* value;
        const char* face;
        int height;
        int width;
        int weight;
    } cases[] = {
        {"\"Lucida, Sans\",-16,8,7", "Lucida, Sans", -16, 8, 700},
        {"'Lucida, Sans'", "Lucida, Sans", 0, 0, 0},
        {"Arial,-10,0,5", "Arial", -10, 0, 500},
        {"Arial,-10,0,9", "Arial", -10, 0, 900},
        {"Arial,-10,0,10", "Arial", -10, 0, 0},
        {"Arial,-10,0,50", "Arial", -10, 0, 0},
        {"Arial,-10,0,99", "Arial", -10, 0, 0},
        {"Arial,-10,0,100", "Arial", -10, 0, 100},
        {"Arial,-10,0,450", "Arial", -10, 0, 450},
        {"Arial", "Arial", 0, 0, 0},
        {"Arial,-10 ,0,5", "Arial", 0, 0, 500},
        {"A234567890123456789012345678901234567890,-9", "A234567890123456789012345678901", -9, 0,
         0},
    };
    for (const Case& c : cases) {
        // Not done through load(), which would delete the font before font_face can be asked about
        // it.
        write_settings(std::string("[Fonts]\nsend=") + c.value + "\n");
        load_settings();
        EXPECT_STREQ(sendFontSpec.lfFaceName, c.face) << c.value;
        EXPECT_EQ(sendFontSpec.lfHeight, c.height) << c.value;
        EXPECT_EQ(sendFontSpec.lfWidth, c.width) << c.value;
        EXPECT_EQ(sendFontSpec.lfWeight, c.weight) << c.value;
        EXPECT_STREQ(zirt::platform::font_face(sendFont), c.face) << c.value;
        DeleteObject(sendFont);
        sendFont = 0;
    }
}

TEST_F(Settings, SaveWritesEveryValueInOrderWithSignedBytes) {
    // Nothing has been loaded or written in this test yet, so the folder has to be made before the
    // save.
    std::filesystem::create_directories(settings_folder());
    appPosition = {-4, 2, 300, 200};
    appMaximize = 1;
    sessionPosition = {10, 10, 300, 200};
    sessionMaximize = 0;
    promptPlacement = {10, -3};
    // Does not fit in a signed byte, so the file shows 200 - 256 = -56.
    cmd_prefix[0] = static_cast<char>(200);
    std::strcpy(logFilePath, "game.log");
    echo_sends = 0;
    std::strcpy(sendFontSpec.lfFaceName, "courier new");
    sendFontSpec.lfHeight = -14;
    // The file holds whole hundreds: 550 is written as 5 and would be read back as 500.
    sendFontSpec.lfWeight = 550;
    save_settings();
    // Kept apart from the text before and after it, because the later saves add their keys at the
    // end of [Options] and not at the end of the file.
    const std::string options = "[Options]\ncmd_prefix=-56\nlog_file=game.log\necho_sends=0\n";
    const std::string before =
        "[AppWindow]\nposition=-4,2,300,200\nmaximize=1\n\n"
        "[SessionWindow]\nposition=10,10,300,200\nmaximize=0\n\n"
        "[PromptWindow]\nplacement=10,-3\n\n";
    const std::string after = "\n[Fonts]\nsend=courier new,-14,0,5\n";
    EXPECT_EQ(settings_file(), before + options + after);
    // The colour setting is written once it is not the default.
    ansi = 0;
    save_settings();
    EXPECT_EQ(settings_file(), before + options + "ansi=0\n" + after);
    // So is the telnet setting.
    telnet_enabled = 0;
    save_settings();
    EXPECT_EQ(settings_file(), before + options + "ansi=0\ntelnet=0\n" + after);
    // And the compression setting.
    mccp_enabled = 0;
    save_settings();
    EXPECT_EQ(settings_file(), before + options + "ansi=0\ntelnet=0\nmccp=0\n" + after);
}

// What save_settings writes, load_settings reads back as it was (the weight in hundreds).
TEST_F(Settings, RoundTripThroughSave) {
    // Weights below 1000 are written as their hundreds, so 450 becomes 4 and comes back as 400.
    // From 1000 on the full number is written, since a 10 would be read as 0. A face is quoted
    // when it holds a comma or starts with a quote, a space or a tab; single quotes are used when
    // the face contains a quote followed by a comma, which would close double quotes too early.
    struct Case {
        const char* send;
        const char* written;
        const char* face;
        int weight;
    } cases[] = {
        {"Arial,-10,0,7", "Arial,-10,0,7", "Arial", 700},
        {"Arial,-10,0,50", "Arial,-10,0,0", "Arial", 0},
        {"Arial,-10,0,450", "Arial,-10,0,4", "Arial", 400},
        {"Arial,-10,0,1000", "Arial,-10,0,1000", "Arial", 1000},
        {"Arial,-10,0,1150", "Arial,-10,0,1150", "Arial", 1150},
        {"\"Lucida, Sans\",-16,8,5", "\"Lucida, Sans\",-16,8,5", "Lucida, Sans", 500},
        {"'A\",B',-16,8,5", "'A\",B',-16,8,5", "A\",B", 500},
        {"'\"Q\"',-16,8,5", "\"\"Q\"\",-16,8,5", "\"Q\"", 500},
        {"\" Mono\",-16,8,5", "\" Mono\",-16,8,5", " Mono", 500},
        {"\"\tMono\",-16,8,5", "\"\tMono\",-16,8,5", "\tMono", 500},
    };
    for (const Case& c : cases) {
        write_settings(std::string("[Options]\ncmd_prefix=47\n[Fonts]\nsend=") + c.send + "\n");
        load_settings();
        save_settings();
        EXPECT_EQ(read_setting("Fonts", "send"), c.written) << c.send;
        EXPECT_EQ(read_setting("Options", "cmd_prefix"), "47");
        // The second load replaces the handle, so the first font has to go before it.
        DeleteObject(sendFont);
        load_settings();
        EXPECT_STREQ(sendFontSpec.lfFaceName, c.face) << c.send;
        EXPECT_EQ(sendFontSpec.lfWeight, c.weight) << c.send;
        EXPECT_STREQ(cmd_prefix, "/");
        DeleteObject(sendFont);
        sendFont = 0;
    }

    // Both values have the top bit set: they are saved as the signed bytes -56 and -128, and the
    // load's cut to the low byte makes 200 and 128 of them again.
    write_settings("[Options]\ncmd_prefix=200\necho_sends=128\n");
    load_settings();
    save_settings();
    EXPECT_EQ(read_setting("Options", "cmd_prefix"), "-56");
    EXPECT_EQ(read_setting("Options", "echo_sends"), "-128");
    DeleteObject(sendFont);
    load_settings();
    EXPECT_EQ(static_cast<unsigned char>(cmd_prefix[0]), 200);
    EXPECT_EQ(echo_sends, 128);
}

}  // namespace
}  // namespace zirt::testing
