/*
 * Runs command lines through parse_command_line and checks the connection request, the flags and
 * the text it leaves behind. Most tests hold a table of lines; each row goes through the parse
 * helper and is then compared with the request globals or with the returned text. Those globals
 * outlive a parse, so a row also meets what the row before it left there. The fixture resets them
 * and allocates the program buffers before each test, and frees the buffers afterwards.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell_fixture.h"

namespace zirt::testing {
namespace {

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_program_values();
        // A fatal failure here makes gtest skip the test body, so no test goes on without its
        // buffers; TearDown still runs.
        ASSERT_TRUE(allocate_program_buffers());
    }
    void TearDown() override { free_program_buffers(); }

    // Parses a writable copy and returns it as the parser left it.
    static std::string parse(const std::string& line) {
        std::string text = line;
        // Rows that expect 0 follow rows that expect 1, so the flag is cleared first and a 1 seen
        // afterwards comes from this line alone. The other globals are left for the parser to
        // reset.
        autoOpen = 0;
        parse_command_line(text.data());
        // The string keeps its length, so a terminator written into the middle would show in a
        // comparison of the whole text.
        return text;
    }
};

TEST_F(CommandLine, FillsTheRequestFromSwitchesAndWords) {
    const std::string longWord(200, 'h');
    // Of a 200-character word the request keeps 127, and the 4000 after it still becomes the port.
    // The table holds a pointer into this string, so it must outlive the rows.
    const std::string cut(127, 'h');
    // A plain word goes to the first field still empty, in the order of the fields below: after
    // "-a=mud.example.org" the word 4000 is the port, but after the empty "-a=" it is the address.
    // A sixth word is dropped, and a repeated switch overwrites, so "-N=23 -n=4" gives port 4.
    struct Case {
        std::string line;
        const char* address;
        const char* port;
        const char* script;
        const char* character;
        const char* password;
        // Set by a second word or by an a, n, s, c or p switch with "=": "mud.example.org" alone
        // gives 0, "-a=mud.example.org" gives 1.
        int autoOpen;
        // The switch also ends the reading, so in "host -D 4000" the port stays empty. A ";" at
        // the start of a word ends it too, while the one in "ho;st" is part of the word.
        int debugMode;
    } cases[] = {
        {"", "", "", "", "", "", 0, 0},
        {"mud.example.org 4000", "mud.example.org", "4000", "", "", "", 1, 0},
        {"mud.example.org", "mud.example.org", "", "", "", "", 0, 0},
        {"a 1 hero.zrt Hero pw sixth", "a", "1", "hero.zrt", "Hero", "pw", 1, 0},
        {"-a=mud.example.org 4000", "mud.example.org", "4000", "", "", "", 1, 0},
        {"-a=mud.example.org", "mud.example.org", "", "", "", "", 1, 0},
        {"/S=x.zrt", "", "", "x.zrt", "", "", 1, 0},
        {"-C=Hero", "", "", "", "Hero", "", 1, 0},
        {"/p=pw", "", "", "", "", "pw", 1, 0},
        {"-N=23 -n=4", "", "4", "", "", "", 1, 0},
        {"-c=Longname -c=Al", "", "", "", "Al", "", 1, 0},
        {"-x=skipped host", "host", "", "", "", "", 0, 0},
        {"-q host", "host", "", "", "", "", 0, 0},
        {"-p=x 1 2 3 4", "1", "2", "3", "4", "x", 1, 0},
        {"-a= 4000", "4000", "", "", "", "", 1, 0},
        {"host -D 4000", "host", "", "", "", "", 0, 1},
        {"/d host 4000", "", "", "", "", "", 0, 1},
        {"host ;4000", "host", "", "", "", "", 0, 0},
        {";host 4000", "", "", "", "", "", 0, 0},
        {"ho;st 4000", "ho;st", "4000", "", "", "", 1, 0},
        {"-s=a;b", "", "", "a;b", "", "", 1, 0},
        {"  host   4000  ", "host", "4000", "", "", "", 1, 0},
        {"host -", "host", "-", "", "", "", 1, 0},
        {"host 4000 /home/me/hero.zrt", "host", "4000", "/home/me/hero.zrt", "", "", 1, 0},
        {"/dev/x /q host", "/dev/x", "host", "", "", "", 1, 0},
        {longWord + " 4000", cut.c_str(), "4000", "", "", "", 1, 0},
        {"-a=" + longWord + " 4000", cut.c_str(), "4000", "", "", "", 1, 0},
    };
    for (const Case& c : cases) {
        parse(c.line);
        EXPECT_STREQ(requestAddress, c.address) << c.line;
        EXPECT_STREQ(requestPort, c.port) << c.line;
        EXPECT_STREQ(requestScript, c.script) << c.line;
        EXPECT_STREQ(requestCharacter, c.character) << c.line;
        EXPECT_STREQ(requestPassword, c.password) << c.line;
        EXPECT_EQ(autoOpen, c.autoOpen) << c.line;
        EXPECT_EQ(debugMode, c.debugMode) << c.line;
    }
}

// -T asks for TLS wherever it stands before a -D or ";", and opens nothing by itself; each parse
// starts without it.
TEST_F(CommandLine, TAsksForTls) {
    struct Case {
        const char* line;
        // The switch takes no place among the words: in "mud.example.org -t 4000" the port is
        // still 4000. A value, as in "-T=yes", changes nothing.
        int tls;
        const char* address;
        const char* port;
        int autoOpen;
    } cases[] = {
        {"-T mud.example.org 4000", 1, "mud.example.org", "4000", 1},
        {"mud.example.org -t 4000", 1, "mud.example.org", "4000", 1},
        {"/T", 1, "", "", 0},
        {"-T=yes host", 1, "host", "", 0},
        {"host 4000", 0, "host", "4000", 1},
        {"-D -T", 0, "", "", 0},
        {"host ;-T", 0, "host", "", 0},
    };
    for (const Case& c : cases) {
        parse(c.line);
        // The helper does not clear this flag, so the 0 for "host 4000", right after a row that
        // set it, has to come from the parser.
        EXPECT_EQ(requestTls, c.tls) << c.line;
        EXPECT_STREQ(requestAddress, c.address) << c.line;
        EXPECT_STREQ(requestPort, c.port) << c.line;
        EXPECT_EQ(autoOpen, c.autoOpen) << c.line;
    }
}

TEST_F(CommandLine, StartsFromAnEmptyRequestAndNoDebugMode) {
    // Turns debug mode on, so that the 0 expected below shows a reset and not just an untouched
    // start value.
    parse("-d");
    for (char* string :
         {requestAddress, requestPort, requestScript, requestCharacter, requestPassword}) {
        // Stale text in all five strings: "host" fills only the address, so an "old" in another
        // one would mean it was not emptied.
        std::strcpy(string, "old");
    }
    parse("host");
    EXPECT_EQ(debugMode, 0);
    EXPECT_STREQ(requestAddress, "host");
    EXPECT_STREQ(requestPort, "");
    EXPECT_STREQ(requestPassword, "");
}

// What the text holds once parsed: every value taken as the password is masked whole, also past
// the 127 characters kept; nothing else changes.
TEST_F(CommandLine, MasksThePasswordInTheText) {
    const std::string longPassword(200, 's');
    struct Case {
        std::string line;
        // One asterisk for each character, so the words around the password keep their positions:
        // "secret" becomes six.
        std::string after;
    } cases[] = {
        {"host 23 x.zrt Hero secret", "host 23 x.zrt Hero ******"},
        {"-P=secret -p=pw host", "-P=****** -p=** host"},
        {"a b c d e -p=f", "a b c d * -p=*"},
        {"-p=" + longPassword, "-p=" + std::string(200, '*')},
        {"host 23 x.zrt Hero secret sixth", "host 23 x.zrt Hero ****** sixth"},
        {"-d -p=secret", "-d -p=******"},  // not read, but a secret all the same
        {"-c=Hero ; -P=secret", "-c=Hero ; -P=******"},
        {"-c=Hero", "-c=Hero"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.line), c.after) << c.line;
    }
    // The table's last row has no password, so the long one is parsed again. The text is masked,
    // but the request holds the password itself, cut to 127 characters.
    parse("-p=" + longPassword);
    EXPECT_EQ(std::string(requestPassword), longPassword.substr(0, 127));
}

}  // namespace
}  // namespace zirt::testing
