#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/api.h"
#include "script/armed_index.h"
#include "script/functions.h"
#include "script/triggers.h"
#include "script_session.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"
#include "support/modal_answers.h"

namespace zirt::testing {
namespace {

using zirt::platform::advance_manual_clock;

constexpr const char* SCRIPT = R"([Variables]
w=,32
stored=,16

[Triggers]
hungry=hungry,0
hungry2=hungry
tell="tells you",1
hp=HP:
me=CHARACTER,0
fromstored=stored
frombare=nostore
blank=" x"
are=are

[Scripts]
eat=say eat
eat2=say eat2
told=say told
got=say got
giveup=say "gave up"
where=say TRIGGER_INDEX "," TRIGGER_PREV "," TRIGGER_NEXT "|" TRIGGER_LINE
word=setword w TRIGGER_LINE 0; say w
long=if findstr(TRIGGER_LINE,"hungry",0) say TRIGGER_LINE
again=say again
)";

TEST(Triggers, AMatchRunsTheLabelAfterEchoingItsDoLine) {
    ScriptSession script(SCRIPT);
    script.run("trigger hungry eat");
    script.shown();
    script.harness().host_sends("You are HUNGRY.\r\n");
    EXPECT_EQ(script.sent(), "eat\r\n");
    EXPECT_EQ(script.shown(), "You are HUNGRY.\r\nHero*> ;do eat\r\nHero>> eat\r\n");
}

// A bare-LF host's lines wait to be shown together, but not past a trigger: a box its label opens
// stands over the line that fired it, those before and the echo of its do line, the rest coming
// after. Without the echo, nothing else shows them first.
TEST(Triggers, ABoxOfATriggersLabelStandsOverTheLinesUpToItsLine) {
    for (const BYTE echo : {1, 0}) {
        SCOPED_TRACE(echo);
        ScriptSession script("[Triggers]\ntwo=two\n\n[Scripts]\nask=popup seen\n");
        script.run("trigger two ask");
        script.shown();
        echo_sends = echo;
        std::string shownAtTheBox;
        ModalAnswers answers(script.user());
        answers.then([&](TestUser& user) {
            shownAtTheBox = script.harness().output_text();
            user.queue_press(VK_RETURN);
        });
        script.harness().host_sends("one\ntwo\nthree\n");
        const std::string upToTheBox = echo ? "one\r\ntwo\r\nHero*> ;do ask\r\n" : "one\r\ntwo\r\n";
        EXPECT_EQ(shownAtTheBox, upToTheBox);
        EXPECT_EQ(script.shown(), upToTheBox + "three\r\n");
        echo_sends = 1;
    }
}

TEST(Triggers, LeftmostPositionWinsThenFileOrderAndOneTriggerPerLine) {
    ScriptSession script(SCRIPT);
    script.run("trigger hungry2 eat2; trigger hungry eat; trigger are told");
    struct Case {
        const char* line;
        const char* sent;
    } cases[] = {
        {"You are hungry.", "told\r\n"},  // "are" starts further left
        {"Youarehungry", "told\r\n"},     // inside a word too
        {"hungry, hungry", "eat\r\n"},    // same place: the earlier key
        {"HUNGRY now", "eat\r\n"},        // only hungry ignores case
        {"nothing here", ""},
        {"   hungry", "eat\r\n"},
    };
    for (const Case& c : cases) {
        script.harness().host_sends(std::string(c.line) + "\r\n");
        EXPECT_EQ(script.sent(), c.sent) << c.line;
    }
}

TEST(Triggers, CaseAndPatternRules) {
    ScriptSession script(SCRIPT, "Merlin");
    script.run("trigger tell told; trigger me eat; trigger fromstored got; trigger frombare got");
    script.run("trigger blank got");
    struct Case {
        const char* line;
        const char* sent;
    } cases[] = {
        {"Bob tells you hi", "told\r\n"},
        {"Bob TELLS YOU hi", ""},
        {"MERLIN waves", "eat\r\n"},  // the character's name, any case
        {"a nostore b", "got\r\n"},   // a variable without storage is its own name
        {"a x b", ""},                // a pattern starting with a blank never matches
        {"", ""},
    };
    for (const Case& c : cases) {
        script.harness().host_sends(std::string(c.line) + "\r\n");
        EXPECT_EQ(script.sent(), c.sent) << c.line;
    }
}

TEST(Triggers, TheFiringLineAndWordAreKeptForTheScript) {
    ScriptSession script(SCRIPT);
    script.run("say TRIGGER_LINE TRIGGER_INDEX; set w before; setword w \"one two\" 0; say w");
    EXPECT_EQ(script.sent(), "0\r\none\r\n");  // before any trigger: empty, 0, word 1
    script.run("trigger hungry where");
    script.harness().host_sends("  You are  hungry now\r\n");
    EXPECT_EQ(script.sent(), "3,2,4|  You are  hungry now\r\n");
    script.harness().host_sends("hungry\r\n");
    EXPECT_EQ(script.sent(), "1,0,2|hungry\r\n");
    script.run("trigger hungry word");
    script.harness().host_sends("I am so hungry\r\n");
    EXPECT_EQ(script.sent(), "hungry\r\n");
    // A long line reaches the label whole.
    std::string longLine = std::string(150, '.') + " and now HUNGRY";
    script.run("trigger hungry; trigger are long");
    script.harness().host_sends(longLine + " are you\r\n");
    EXPECT_EQ(script.sent(), longLine + " are you\r\n");
    script.run("trigger are; trigger hungry word; set w x");
    script.harness().host_sends("I am so hungry\r\n");
    script.sent();
    // With nothing armed, lines leave the last trigger's line alone.
    script.run("trigger hungry");
    script.harness().host_sends("other line\r\n");
    script.run("say TRIGGER_LINE");
    EXPECT_EQ(script.sent(), "I am so hungry\r\n");
}

// The word of the match is picked from the whole line, however far into it the match lies.
TEST(Triggers, SetwordFindsTheWordOfTheMatchInALongLine) {
    ScriptSession script(SCRIPT);
    script.run("trigger hungry word");
    struct Case {
        std::string line;
        const char* sent;
    } cases[] = {
        {std::string(150, '.') + " and now hungry", "hungry\r\n"},
        {std::string(120, '.') + " xxhungry", "xxhungry\r\n"},  // a word across character 127
    };
    for (const Case& c : cases) {
        script.run("set w previous");
        script.harness().host_sends(c.line + "\r\n");
        EXPECT_EQ(script.sent(), c.sent) << c.line;
    }
}

// Telnet hosts send CR NUL for a bare CR: the line after it is matched all the same.
TEST(Triggers, TextAfterANulByteReachesTheTriggers) {
    ScriptSession script(SCRIPT);
    script.run("trigger hungry eat");
    const char bytes[] = "HP: 5\r\0You are hungry\r\n";
    script.harness().host_sends(std::string(bytes, sizeof bytes - 1));
    EXPECT_EQ(script.sent(), "eat\r\n");
}

// A line that reads cut reaches the triggers whole: a pattern across a cut fires once, one before
// a cut fires as the piece arrives (a prompt waits for no line end) and not again with the rest.
TEST(Triggers, ALineCutByReadsFiresOnceWhereverTheCutFalls) {
    struct Case {
        std::vector<std::string> reads;
        const char* sent;
    };
    const Case cases[] = {
        {{"You are hun", "gry now\r\n"}, "eat\r\n"},
        {{"You are hungry", "\r\n"}, "eat\r\n"},
        {{"You are hungry", " now", "\r\n"}, "eat\r\n"},
        {{"You are h", "ung", "ry\r\nhungry\r\n"}, "eat\r\neat\r\n"},
        {{"hun", "\r\ngry\r\n"}, ""},                           // a line end between the pieces
        {{"You are h", "\x1b[1mungry\x1b[0m\r\n"}, "eat\r\n"},  // colour after the cut
        {{"tells you", " hungry\r\n"}, "told\r\n"},             // one trigger per line
        {{std::string(2000, 'x') + "hun", "gry\r\n"}, ""},      // too long to hold: pieces alone
    };
    for (const Case& c : cases) {
        ScriptSession script(SCRIPT);
        script.run("trigger hungry eat; trigger tell told");
        for (const std::string& read : c.reads) {
            script.harness().host_sends(read);
        }
        EXPECT_EQ(script.sent(), c.sent) << c.reads.front().substr(0, 20);
    }
}

TEST(Triggers, TriggerFiresOnEveryMatchAndWaitOnce) {
    ScriptSession script(SCRIPT);
    script.run("trigger hungry again");
    script.harness().host_sends("hungry\r\nhungry\r\n");
    EXPECT_EQ(script.sent(), "again\r\nagain\r\n");
    script.run("wait hungry 10 again");
    script.harness().host_sends("hungry\r\nhungry\r\n");
    EXPECT_EQ(script.sent(), "again\r\n");
    for (const char* disarm : {"trigger hungry", "trigger hungry 0", "trigger hungry BREAK"}) {
        script.run("trigger hungry again");
        script.run(disarm);
        script.harness().host_sends("hungry\r\n");
        EXPECT_EQ(script.sent(), "") << disarm;
    }
}

TEST(Triggers, WaitRunsItsLabelOrItsTimeOut) {
    ScriptSession script(SCRIPT);
    // A match in time: the label, and the time-out never comes.
    script.run("wait hp 10 got giveup");
    advance_manual_clock(9000);
    script.harness().host_sends("HP: 5\r\n");
    advance_manual_clock(5000);
    script.harness().run();
    EXPECT_EQ(script.sent(), "got\r\n");
    // No match: the time-out label after 10 s, and the trigger has lapsed.
    script.run("wait hp 10 got giveup");
    advance_manual_clock(9999);
    script.harness().run();
    EXPECT_EQ(script.sent(), "");
    advance_manual_clock(1);
    script.harness().run();
    EXPECT_EQ(script.sent(), "gave up\r\n");
    script.harness().host_sends("HP: 5\r\n");
    EXPECT_EQ(script.sent(), "");
    EXPECT_EQ(script.session()->timerId, 0);
}

TEST(Triggers, WaitVariantsAndTheTimeOutLabel) {
    ScriptSession script(SCRIPT);
    // Seconds 0: disarmed at once, the time-out at the next tick.
    script.run("trigger hp got; wait hp 0 got giveup");
    advance_manual_clock(1);
    script.harness().host_sends("HP: 1\r\n");
    EXPECT_EQ(script.sent(), "gave up\r\n");
    // A match without a label only stops the time-out.
    script.run("wait hp 10 0 giveup");
    script.shown();
    script.harness().host_sends("HP: 2\r\n");
    advance_manual_clock(20000);
    script.harness().run();
    EXPECT_EQ(script.sent(), "");
    EXPECT_EQ(script.shown(), "HP: 2\r\nHero*> ;do \r\n");
    // A wait without a time-out label leaves the running timer but empties its label.
    script.run("wait hp 10 got giveup; wait hungry 30 eat");
    script.shown();
    advance_manual_clock(10000);
    script.harness().run();
    EXPECT_EQ(script.sent(), "");
    EXPECT_EQ(script.shown(), "Hero*> ;do \r\n");
}

// -1 seconds arm the trigger without a limit: no time-out label runs, neither at the next tick
// nor when the time-out it replaced would have ended.
TEST(Triggers, WaitWithoutALimitRunsNoTimeOut) {
    ScriptSession script(SCRIPT);
    script.run("wait hungry 10 eat giveup; wait hp -1 got giveup");
    advance_manual_clock(1);
    script.harness().run();
    advance_manual_clock(100000);
    script.harness().run();
    EXPECT_EQ(script.sent(), "");
    EXPECT_EQ(script.session()->timerId, 0);
    script.harness().host_sends("HP: 1\r\nHP: 2\r\n");
    EXPECT_EQ(script.sent(), "got\r\ngot\r\n");
}

TEST(Triggers, LongTimeOutsAndTimeOutsAcrossTheClocksWrapEndWhenTheySay) {
    ScriptSession script(SCRIPT);
    // More than 65 s: the time-out and the trigger's own end agree.
    script.run("wait hp 100 got giveup");
    advance_manual_clock(99000);
    script.harness().run();
    EXPECT_EQ(script.sent(), "");
    script.harness().host_sends("HP: 3\r\n");
    EXPECT_EQ(script.sent(), "got\r\n");
    script.run("wait hp 100 got giveup");
    advance_manual_clock(100000);
    script.harness().run();
    EXPECT_EQ(script.sent(), "gave up\r\n");
    // Armed 5 s before the tick count wraps, for 10 s.
    advance_manual_clock(0u - GetTickCount() - 5000);
    script.run("wait hp 10 got giveup");
    advance_manual_clock(8000);
    script.harness().host_sends("HP: 4\r\n");
    EXPECT_EQ(script.sent(), "got\r\n");
    script.run("wait hungry 10 eat");
    advance_manual_clock(10000);
    script.harness().host_sends("hungry\r\n");
    EXPECT_EQ(script.sent(), "");  // lapsed after the wrap, not 49 days later
}

TEST(Triggers, AnUnknownTriggerIsToldInABoxAndTheScriptGoesOn) {
    ScriptSession script(SCRIPT);
    std::string screen;
    ModalAnswers answers(script.user());
    answers.then([&](TestUser& user) {
        screen = user.screen();
        user.queue_press(VK_RETURN);
    });
    script.run("trigger nosuch eat; say next");
    EXPECT_NE(screen.find("nosuch"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Unknown trigger - check your script"), std::string::npos);
    EXPECT_EQ(script.sent(), "next\r\n");
}

TEST(Triggers, LinesAreNotLookedAtWithNothingArmed) {
    ScriptSession script(SCRIPT);
    script.run("wait hp 1 got");
    advance_manual_clock(2000);
    script.harness().host_sends("no trigger here\r\n");  // the lapsed trigger is disarmed
    EXPECT_EQ(script.session()->triggers[3].expiry, 0u);
}

// The prefilter must keep the plain rule exactly: for random patterns and lines, the trigger that
// fires is the one the rule picks (first non-blank position from the left where any armed trigger
// matches, the first such trigger in file order there), and TRIGGER_INDEX is the word there (one
// more for each run of blanks, spaces or tabs, after the line's first word). Lines run past the
// sixteen positions the vector scan looks at in one step; '@' and '`' differ only where it looks
// at small and capital letters alike. The scan one position at a time must agree as well.
class TriggerScans : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { use_vector_scan(GetParam()); }
    void TearDown() override { use_vector_scan(true); }
};

INSTANTIATE_TEST_SUITE_P(Both, TriggerScans, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& scan) {
                             return scan.param ? "Vector" : "OneAtATime";
                         });

TEST_P(TriggerScans, MatchingPicksWhatThePlainRulePicks) {
    std::mt19937 random(99);
    auto text = [&](const char* alphabet, int shortest, int longest) {
        std::uniform_int_distribution<int> size(shortest, longest);
        std::uniform_int_distribution<size_t> letter(0, std::strlen(alphabet) - 1);
        std::string result;
        for (int n = size(random); n > 0; --n) {
            result += alphabet[letter(random)];
        }
        return result;
    };
    struct Pattern {
        std::string text;
        bool matchCase;
    };
    // Up to ten characters: keys of one character, of two, and of two with four or more behind
    // them; without the one-character keys, which are candidates wherever their letter stands,
    // the others are the only way to a match; with four characters or more in every pattern, every
    // candidate passes the four-character hash first.
    for (int shortest : {1, 2, 4, 6}) {
        SCOPED_TRACE(shortest);
        std::vector<Pattern> patterns;
        std::string file = "[Triggers]\n";
        std::string scripts = "[Scripts]\n";
        for (int i = 0; i < 24; ++i) {
            Pattern pattern{text("abAB@", 1, 1) + text("abAB b@", shortest - 1, 9), i % 3 != 0};
            patterns.push_back(pattern);
            file += "t" + std::to_string(i) + "=\"" + pattern.text + "\"" +
                    (pattern.matchCase ? ",1\n" : ",0\n");
            scripts +=
                "l" + std::to_string(i) + "=say " + std::to_string(i) + " \",\" TRIGGER_INDEX\n";
        }
        ScriptSession script(file + scripts);
        for (int i = 0; i < 24; ++i) {
            script.run("trigger t" + std::to_string(i) + " l" + std::to_string(i));
        }
        auto plain_rule = [&](const std::string& line) -> std::string {
            auto blank = [](char c) { return c == ' ' || c == '\t'; };
            size_t at = line.find_first_not_of(" \t");
            for (int word = 1; at < line.size(); ++at) {
                if (blank(line[at])) {
                    word += blank(line[at - 1]) ? 0 : 1;
                    continue;
                }
                for (size_t i = 0; i < patterns.size(); ++i) {
                    if (compare_text(patterns[i].text.c_str(), line.c_str() + at, 0,
                                     static_cast<int>(patterns[i].text.size()),
                                     !patterns[i].matchCase)) {
                        return std::to_string(i) + "," + std::to_string(word) + "\r\n";
                    }
                }
            }
            return "";
        };
        for (int round = 0; round < 1000; ++round) {
            std::string line = text("abAB ,x\t@`", 0, 40);
            script.harness().host_sends(line + "\r\n");
            ASSERT_EQ(script.sent(), plain_rule(line)) << "line \"" << line << "\"";
        }
    }
}

}  // namespace
}  // namespace zirt::testing
