// Aliases, typed as a player types them into the input pane of a session window.
#include "script/aliases.h"

#include <gtest/gtest.h>

#include <string>

#include "session/session.h"
#include "shell/program_state.h"
#include "shell/program_windows.h"

namespace zirt::testing {
namespace {

constexpr const char* ALIAS_SCRIPT = R"([Aliases]
k=kill
Gt=tell
nothing=
[Scripts]
kill=say "k " ALIAS_ARGS
tell=note "[" ALIAS_LINE "|" ALIAS_ARGS "]"
)";

class Aliases : public ::testing::Test {
  protected:
    void SetUp() override {
        hero = program.open_session("Hero", ALIAS_SCRIPT);
        ASSERT_NE(hero, 0);
        SetWindowText(session()->hwndOutput, "");
    }
    Session* session() { return ProgramWindows::session(hero); }
    // What typing the line and Enter showed.
    std::string typed(const std::string& line) {
        SetWindowText(session()->hwndInput, line.c_str());
        program.user().press(VK_RETURN);
        std::string shown = ProgramWindows::output(hero);
        SetWindowText(session()->hwndOutput, "");
        return shown;
    }

    ProgramWindows program;
    HWND hero = 0;
};

TEST_F(Aliases, TheFirstWordRunsTheLabelInsteadOfSendingTheLine) {
    struct Case {
        const char* line;
        const char* shown;
    } cases[] = {
        {"gt bob hi there", "Hero*> gt bob hi there\r\nHero!> [gt bob hi there|bob hi there]\r\n"},
        {"GT  bob", "Hero*> GT  bob\r\nHero!> [GT  bob|bob]\r\n"},
        {"  gt\tbob ", "Hero*>   gt\tbob \r\nHero!> [  gt\tbob |bob ]\r\n"},
        {"gt", "Hero*> gt\r\nHero!> [gt|]\r\n"},
        // Only the whole first word counts.
        {"gtx bob", "Hero>> gtx bob\r\n"},
        {"g bob", "Hero>> g bob\r\n"},
        {"kill orc", "Hero>> kill orc\r\n"},
        // A name without a label declares no alias; a command line is never looked at.
        {"nothing here", "Hero>> nothing here\r\n"},
        {";note gt", "Hero*> ;note gt\r\nHero!> gt\r\n"},
        {"", "Hero>> \r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typed(c.line), c.shown) << c.line;
    }
}

// The label sends a line that starts with its own alias: that line goes to the host as it is.
TEST_F(Aliases, WhatTheLabelSendsIsNotExpandedAgain) {
    EXPECT_EQ(typed("k orc"), "Hero*> k orc\r\nHero>> k orc\r\n");
    EXPECT_EQ(typed("K"), "Hero*> K\r\nHero>> k \r\n");
}

TEST_F(Aliases, TheLineAndItsArgumentsAreBuiltInsInUpperCaseOnly) {
    EXPECT_EQ(typed(";note ALIAS_LINE \"|\" ALIAS_ARGS"),
              "Hero*> ;note ALIAS_LINE \"|\" ALIAS_ARGS\r\nHero!> |\r\n");
    typed("gt ann hello");
    EXPECT_EQ(typed(";note ALIAS_LINE \"|\" ALIAS_ARGS \"|\" alias_line"),
              "Hero*> ;note ALIAS_LINE \"|\" ALIAS_ARGS \"|\" alias_line\r\n"
              "Hero!> gt ann hello|ann hello|alias_line\r\n");
}

TEST_F(Aliases, WithoutEchoTheLabelStillRuns) {
    echo_sends = 0;
    EXPECT_EQ(typed("gt bob"), "");
    echo_sends = 1;
    EXPECT_EQ(typed(";note ALIAS_ARGS"), "Hero*> ;note ALIAS_ARGS\r\nHero!> bob\r\n");
}

TEST(AliasesWithoutScript, ASessionWithoutAliasesSendsEveryLine) {
    ProgramWindows program;
    HWND hero = program.open_session("Hero", "[Scripts]\nk=note k\n");
    ASSERT_NE(hero, 0);
    Session* session = ProgramWindows::session(hero);
    EXPECT_EQ(session->aliasCount, 0);
    SetWindowText(session->hwndOutput, "");
    SetWindowText(session->hwndInput, "k orc");
    program.user().press(VK_RETURN);
    EXPECT_EQ(ProgramWindows::output(hero), "Hero>> k orc\r\n");
}

}  // namespace
}  // namespace zirt::testing
