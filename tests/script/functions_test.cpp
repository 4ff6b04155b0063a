/*
 * Evaluates function calls written as values in a script line and compares the resulting list. One
 * line may hold several calls, and an argument that names a variable stands for that variable's
 * text. Draws for chance come from one generator, so their number and order decide the expected
 * values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/test_seams.h"
#include "script/functions.h"
#include "script/variables.h"
#include "script_fixture.h"
#include "shell/program_buffers.h"
#include "support/modal_answers.h"

namespace zirt::testing {
namespace {

using Values = std::vector<std::string>;

TEST(Functions, TableOfCalls) {
    ScriptFixture script({{"line", 64}});
    script.set(0, "You are hungry");
    struct Case {
        const char* line;
        // In equstr and findstr a case argument of 0, 00 or 0abc ignores case, while x or no
        // argument respects it. The last two arguments of equstr are an offset from 0 and a
        // length: 2,2 picks "cd" out of "abcdef".
        const char* expected;
    } cases[] = {
        {"chance(0)", "0"},
        {"chance(-5)", "0"},
        {"chance(x)", "0"},
        {"chance(100)", "1"},
        {"CHANCE(250)", "1"},
        {"equstr(abc,ABC)", "0"},
        {"equstr(abc,ABC,0)", "1"},
        {"Equstr(abcdef,cd,1,2,2)", "1"},
        {"equstr(abcdef,cd,1,2,0)", "0"},
        {"equstr(line,\"You\",1,0,3)", "1"},
        {"equstr(line,\"you are HUNGRY\",00)", "1"},
        {"equstr(line,\"you are HUNGRY\",x)", "0"},
        {"findstr(hello,ell)", "1"},
        {"findstr(hello,ELL)", "0"},
        {"findstr(hello,ELL,0abc)", "1"},
        {"findstr(he,hello)", "0"},
        {"findstr(hello,\"\")", "1"},
        {"yesno()", "0"},
        {"yesno(\"\")", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(script.values(c.line), Values{c.expected}) << c.line;
    }
}

TEST(Functions, ChanceUsesTheGeneratorOnlyBetweenTheBounds) {
    ScriptFixture script({});
    // 41 <= 16383, 18467 > 16383, 6334 <= 16383: chance(100) draws nothing in between.
    EXPECT_EQ(script.values("chance(50) chance(100) chance(50) chance(50)"),
              (Values{"1", "1", "0", "1"}));
}

TEST(Functions, CallsDoNotNestAndArgumentsKeepTheirValues) {
    ScriptFixture script({{"a", 16}, {"b", 16}});
    script.set(0, "same");
    script.set(1, "same");
    // Two variables with equal text show that both arguments are held at the same time.
    EXPECT_EQ(script.values("equstr(a,b)"), Values{"1"});
    // The outer call ends at the inner call's closing parenthesis: equstr compares chance's "1"
    // with a missing text, and the rest of the line are values of their own.
    EXPECT_EQ(script.values("equstr(chance(50),1,0,0,0)"), (Values{"0", "1", "0", "0", "0"}));
}

TEST(Functions, YesnoAsksOneJoinedQuestionUnderTheCharactersName) {
    ScriptFixture script({});
    std::string screen;
    // The box waits inside values(), so the answer has to come from a handler set beforehand. It
    // reads the screen before queueing the Y that closes the box.
    script.harness().user().backend().set_idle_handler(
        [&screen](zirt::display::HeadlessBackend& backend) {
            screen = zirt::platform::draw_screen_now().text();
            backend.push_key({'Y', false, 0, "y"});
        });
    std::strcpy(textBuffer, "kept");
    EXPECT_EQ(script.values("yesno(\"Attack \",CHARACTER,\"?\")"), Values{"1"});
    EXPECT_NE(screen.find("Attack Hero?"), std::string::npos);
    EXPECT_STREQ(textBuffer, "kept");  // the text buffer is put back after the box
}

}  // namespace
}  // namespace zirt::testing
