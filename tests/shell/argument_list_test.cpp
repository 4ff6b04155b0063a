/*
 * Checks the round trip that hides a password given on the command line: the arguments are joined
 * into one text, the parser masks the password inside that text, and the text is copied back over
 * the original strings. Masking keeps the length, so each character returns to the place it came
 * from.
 */
#include "shell/argument_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/program_buffers.h"
#include "shell_fixture.h"

namespace zirt::testing {
namespace {

// Writable argument strings, as a process is given them.
class Arguments {
  public:
    // The pointers aim into the strings of words_, so they are taken only once words_ holds its
    // final strings; resizing words_ later would leave them dangling.
    explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {
        for (std::string& word : words_) {
            pointers_.push_back(word.data());
        }
    }
    int count() const { return static_cast<int>(pointers_.size()); }
    char** values() { return pointers_.data(); }
    // Reads through the pointers, so it shows what was written in place, up to each string's
    // terminator.
    std::vector<std::string> now() const {
        std::vector<std::string> result;
        for (char* pointer : pointers_) {
            result.emplace_back(pointer);
        }
        return result;
    }

  private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

using Words = std::vector<std::string>;

TEST(ArgumentList, JoinsTheArgumentsAfterTheProgramsNameWithSingleSpaces) {
    struct Case {
        Words argv;
        const char* joined;
    } cases[] = {
        {{"zirt"}, ""},
        {{"zirt", "mud.example.org", "4000"}, "mud.example.org 4000"},
        {{"zirt", "a b", "", "c"}, "a b  c"},
    };
    for (const Case& c : cases) {
        Arguments arguments(c.argv);
        EXPECT_EQ(join_arguments(arguments.count(), arguments.values()), c.joined);
    }
}

// The password reaches the request, and the argument list keeps only its mask.
TEST(ArgumentList, ThePasswordIsWipedFromTheArgumentsOnceParsed) {
    // The parser writes into the request buffers, so they must exist before the first row.
    reset_program_values();
    ASSERT_TRUE(allocate_program_buffers());
    struct Case {
        Words argv;
        const char* password;
        Words after;
    } cases[] = {
        {{"zirt", "mud.example.org", "4000", "-P=hunter2"},
         "hunter2",
         {"zirt", "mud.example.org", "4000", "-P=*******"}},
        {{"zirt", "a", "1", "x.zrt", "Hero", "pw", "sixth"},
         "pw",
         {"zirt", "a", "1", "x.zrt", "Hero", "**", "sixth"}},
        {{"zirt", "a b", "c d e"}, "e", {"zirt", "a b", "c d *"}},
        {{"zirt", "-c=Hero"}, "", {"zirt", "-c=Hero"}},
    };
    for (const Case& c : cases) {
        Arguments arguments(c.argv);
        // Words are counted in the joined text, not per argument: "a b" and "c d e" give five
        // words, and the fifth, "e", is masked at the end of the last argument.
        std::string text = join_arguments(arguments.count(), arguments.values());
        parse_command_line(text.data());
        copy_into_arguments(text.c_str(), arguments.count(), arguments.values());
        EXPECT_STREQ(requestPassword, c.password);
        EXPECT_EQ(arguments.now(), c.after);
    }
    free_program_buffers();
}

TEST(ArgumentList, AShorterTextCopiesOnlyAsFarAsItReaches) {
    Arguments arguments({"zirt", "abc", "def"});
    // "xyz" covers "abc", the space stands for the gap between arguments, and "q" replaces "d";
    // the text ends there, so "ef" stays.
    copy_into_arguments("xyz q", arguments.count(), arguments.values());
    EXPECT_EQ(arguments.now(), (Words{"zirt", "xyz", "qef"}));
}

}  // namespace
}  // namespace zirt::testing
