/*
 * Checks how script text becomes values: splitting a line into tokens, looking up variables and
 * built-in words, joining values, storing a single word, and parsing numbers. Most tests build a
 * ScriptFixture from name and capacity pairs, whose order gives the index later passed to set()
 * and variable(). The session behind the fixture carries the trigger index, which both the
 * TRIGGER_ words and set_word read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/variables.h"
#include "script_fixture.h"
#include "session/session.h"
#include "shell/program_buffers.h"

namespace zirt::testing {
namespace {

using Values = std::vector<std::string>;

TEST(Tokens, CuttingAndEvaluatingAsAScriptLineReadsThem) {
    ScriptFixture script({{"Gold", 16}, {"COIN", 16}, {"empty", 0}});
    script.set(0, "12");
    // Separators are not symmetric: a comma before the first word yields an empty value, while
    // doubled commas between words yield none. Inside quotes \n becomes CR LF but \t stays as two
    // characters, and a lone closing quote adds no value.
    struct Case {
        const char* line;
        Values expected;
    } cases[] = {
        {"say x, y", {"say", "x", "y"}},
        {"say x y", {"say", "x", "y"}},
        {"say x,,y", {"say", "x", "y"}},
        {", first", {"", "first"}},
        {"\"a\\nb\"", {"a\r\nb"}},
        {"\"a\\tb\"", {"a\\tb"}},
        {"\"\"", {""}},
        {"word \"", {"word"}},
        {"\"tells you\",1", {"tells you", "1"}},
        {"gold GOLD Gold", {"12", "12", "12"}},
        {"coin", {""}},  // lower case: the variable COIN, still empty
        {"silver", {"silver"}},
        {"empty", {"empty"}},
        {"VERSION CHARACTER PASSWORD CREATE", {"0.1k", "Hero", "pw", "0"}},
        {"TRIGGER_LINE TRIGGER_INDEX TRIGGER_PREV TRIGGER_NEXT", {"", "0", "-1", "1"}},
        {"chance (50) after", {"chance"}},  // "(50" names no function: the row ends
        {"nofunc(1,2) after", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(script.values(c.line), c.expected) << c.line;
    }
    // With the flag set, names are not evaluated: gold stays "gold" although the variable holds
    // "12". Quotes are still removed.
    EXPECT_EQ(script.values("gold \"x y\"", true), (Values{"gold", "x y"}));
}

TEST(Tokens, CoinIsTheBuiltInAndDrawsFromTheFixedSequence) {
    ScriptFixture script({{"COIN", 16}});
    script.set(0, "variable");
    // These lookups must not consume a draw, or the sequence expected below would start later than
    // 41.
    EXPECT_EQ(script.values("coin Coin"), (Values{"variable", "variable"}));
    // A fresh program's rand: 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358.
    EXPECT_EQ(script.values("COIN COIN COIN COIN COIN COIN COIN COIN"),
              (Values{"0", "1", "0", "1", "1", "0", "0", "1"}));
}

TEST(Tokens, TriggerNumbersFollowTheLastTrigger) {
    ScriptFixture script({});
    script.session()->triggerIndex = 1;
    EXPECT_EQ(script.values("TRIGGER_PREV TRIGGER_INDEX TRIGGER_NEXT"), (Values{"0", "1", "2"}));
}

TEST(Variables, UnknownNamesAreReportedOnlyWhenAsked) {
    ScriptFixture script({{"gold", 16}});
    // The match ignores case, and the result 0 is the index of the only variable.
    EXPECT_EQ(find_variable(script.session(), "GOLD", true), 0);
    EXPECT_EQ(find_variable(script.session(), "silver", false), 1);
    EXPECT_EQ(script.harness().output_text(), "");
    EXPECT_EQ(find_variable(script.session(), "silver", true), 1);
    EXPECT_EQ(script.harness().output_text(), "Hero!> Unknown variable!\r\n");
}

TEST(Variables, JoiningAllValuesOfALine) {
    ScriptFixture script({{"name", 16}});
    script.set(0, "Bob");
    std::string line = "\"hello \", name, \"!\"";
    // join_values takes the address of a char pointer, so the text lives in a named string that
    // outlasts the call.
    char* cursor = line.data();
    EXPECT_TRUE(join_values(script.session(), &cursor));
    EXPECT_STREQ(textBuffer, "hello Bob!");
    std::string blank = "   ";
    cursor = blank.data();
    EXPECT_FALSE(join_values(script.session(), &cursor));
}

// Negative numbers count from the end, so -3 of three words is the first. A word number past the
// end, or an empty text, leaves the old value alone.
TEST(Variables, SetWordTakesOneWordAsTheWholeValue) {
    ScriptFixture script({{"w", 16}, {"tiny", 3}, {"none", 0}});
    struct Case {
        const char* text;
        int word;
        const char* before;
        const char* after;
    } cases[] = {
        {"alpha beta gamma", -3, "", "alpha"},
        {"alpha beta gamma", 2, "previous longer", "beta"},
        {"alpha beta gamma", 4, "kept", "kept"},
        {"", 1, "kept", "kept"},
        {"  alpha  ", -1, "", "alpha"},
        {"one two", 0, "", "one"},  // no trigger yet: word 1
    };
    for (const Case& c : cases) {
        // The fixture is shared by all rows, so each one resets the value first; otherwise "kept"
        // could not be told from a leftover.
        script.set(0, c.before);
        set_word(script.session(), "w", c.text, c.word);
        EXPECT_STREQ(script.variable(0).value, c.after) << c.text << " " << c.word;
    }
    // Word 0 means the word at the trigger index, here the second.
    script.session()->triggerIndex = 2;
    set_word(script.session(), "W", "one two three", 0);
    EXPECT_STREQ(script.variable(0).value, "two");
    set_word(script.session(), "tiny", "enormous", 1);  // never past the capacity
    EXPECT_STREQ(script.variable(1).value, "eno");
    // A variable of capacity 0 has no buffer, so its value stays null.
    set_word(script.session(), "none", "word", 1);
    EXPECT_EQ(script.variable(2).value, nullptr);
}

// Leading blanks and tabs are skipped and a minus is accepted, but a plus, any trailing character
// or a value above 65535 makes the whole result 0.
TEST(Numbers, ParseNumberTable) {
    struct Case {
        const char* text;
        long expected;
    } cases[] = {
        {"  -42", -42}, {"42 ", 0}, {"+5", 0},  {"-", 0},  {"65535", 65535},   {"65536", 0},
        {"", 0},        {"007", 7}, {"\t9", 9}, {"1x", 0}, {"99999999999", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_number(c.text), c.expected) << "\"" << c.text << "\"";
    }
    EXPECT_EQ(parse_number(nullptr), 0);
    EXPECT_EQ(static_cast<short>(parse_number("65535")), -1);
}

TEST(Numbers, RandomSequenceIsTheRunTimesFromAFreshStart) {
    // The generator's state outlives a single test, so it is restarted to make the draws
    // independent of what ran before.
    reset_random();
    std::vector<int> drawn;
    for (int i = 0; i < 5; ++i) {
        drawn.push_back(next_random());
    }
    EXPECT_EQ(drawn, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

}  // namespace
}  // namespace zirt::testing
