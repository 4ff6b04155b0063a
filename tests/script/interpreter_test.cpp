/*
 * Runs script lines on a live session and checks each effect where it lands: at the host, in the
 * panes, in variables, at the bell or in files. run and run_label return the stop flag, which is
 * true when the script has ended and the rest of the line must not run. sent() and shown() return
 * what came since their last call, so reading them also clears the ground for the next case. Boxes
 * are answered by steps queued before the line that opens them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/user/test_seams.h"
#include "script/interpreter.h"
#include "script/variables.h"
#include "script_session.h"
#include "support/file_wait.h"
#include "support/fresh_state.h"
#include "support/modal_answers.h"

namespace zirt::testing {
namespace {

// The number after the comma is a variable's capacity, so short holds 4 characters. nostore has
// none: setting it raises no notice, but it keeps nothing. loop calls itself and ping and pong
// call each other, for the nesting test.
constexpr const char* SCRIPT = R"([Variables]
v=,32
w=,32
short=,4
big=,300
nostore=

[Scripts]
other=break
greet=say hi; say CHARACTER
tell=say a; do other; say c
loop=say x; do loop
ping=do pong
pong=do ping
)";

TEST(Interpreter, LinesAreCutIntoCommandsAndSentAsTheLanguageSays) {
    ScriptSession script(SCRIPT);
    ASSERT_TRUE(script.loaded());
    // A lowercase "if" at the very start of a line takes the whole line: it is split at the first
    // "else ", and semicolons belong to the branches, so "if 0 say a; say b else say c; say d"
    // sends c and d. With a leading space, in capitals, or after another command, the line is cut
    // at semicolons first, so " if 0 say a; say b" still sends b.
    struct Case {
        const char* line;
        const char* sent;
    } cases[] = {
        {"say a; say b", "a\r\nb\r\n"},
        {"say \"a;b\"", "a;b\r\n"},
        {"say hello world", "helloworld\r\n"},
        {"say \"hello world\"", "hello world\r\n"},
        {"say", ""},
        {"SAY hi", "hi\r\n"},
        {"Say hi", "hi\r\n"},
        {"say(hi)", "hi\r\n"},
        {"say \"Hello, \" CHARACTER \"!\"", "Hello, Hero!\r\n"},
        {"say a;; ;say b", "a\r\nb\r\n"},
        {"if 0 say a else say b", "b\r\n"},
        {"if 1 say a else say b", "a\r\n"},
        {"if 05 say a", ""},
        {"if \"\" say a", "a\r\n"},
        {"if", ""},
        {"if 1", ""},
        {"if 0", ""},
        {"if 1 say a; say b else say c", "a\r\nb\r\n"},
        {"if 0 say a; say b else say c; say d", "c\r\nd\r\n"},
        {" if 0 say a; say b", "b\r\n"},
        {"IF 0 say a; say b", "b\r\n"},
        {"if 1 say \"or else what\" else say x", "or \r\n"},
        {"if 0 say a ELSE say b", "b\r\n"},
        {"if 1 if 0 say a else say b", ""},  // the first "else " is the outer if's
        {"if 1 say somethingelse say x", "something\r\n"},
        {"say a; if 1 say b else say c; say d", "a\r\nb\r\nd\r\n"},
        {"say a; if 0 say b; else say c", "a\r\n"},
        {"iffy; say a", ""},  // "if" begins the line: one command, and an unknown one
        {"say a; break; say b", "a\r\n"},
        {"say a; else; say b", "a\r\n"},
        {"do tell", "a\r\n"},
        {"do tell; say d", "a\r\n"},
        {"do break; say a", ""},
        {"do nosuch; say a", "a\r\n"},
        {"do; say a", "a\r\n"},
        {"do greet", "hi\r\nHero\r\n"},
        {"frobnicate; say a", "a\r\n"},
    };
    // Values are joined without a separator, so unquoted spaces vanish. The conditions 0 and 05
    // are false while an empty text is true. The search for "else " looks inside quotes and words
    // too, which is why "or else what" leaves "or ".
    for (const Case& c : cases) {
        script.run(c.line);
        EXPECT_EQ(script.sent(), c.sent) << c.line;
    }
}

TEST(Interpreter, StopFlagReachesTheOutermostCaller) {
    ScriptSession script(SCRIPT);
    // The break sits two levels down: it ends other, then tell before its "say c", and then the
    // line itself.
    EXPECT_TRUE(script.run("say a; do tell"));
    EXPECT_TRUE(script.run_label("other"));
    // There is no such label in the script; the word break itself is accepted as a label and
    // stops.
    EXPECT_TRUE(script.run_label("BREAK"));
    EXPECT_FALSE(script.run_label("greet"));
    // A label that does not exist, or an empty one, runs nothing and does not stop the caller.
    EXPECT_FALSE(script.run_label("nosuch"));
    EXPECT_FALSE(script.run_label(""));
    EXPECT_TRUE(script.run("if 1 break else say x"));
    // The break is in the branch not taken, so it has no effect on the flag.
    EXPECT_FALSE(script.run("if 0 break"));
    EXPECT_EQ(script.sent(), "a\r\na\r\nhi\r\nHero\r\n");
}

TEST(Interpreter, UnknownCommandsAndVariablesAreNoticedAndTheLineGoesOn) {
    ScriptSession script(SCRIPT);
    script.run("frobnicate; set nosuch 1; say a");
    EXPECT_EQ(script.shown(),
              "Hero!> Unknown command!\r\nHero!> Unknown variable!\r\nHero>> a\r\n");
    // The second note has no text and adds no line.
    script.run("note all is well; note");
    EXPECT_EQ(script.shown(), "Hero!> alliswell\r\n");
    EXPECT_EQ(script.sent(), "a\r\n");
}

TEST(Interpreter, ALabelThatRunsItselfEndsWithANoticeAndTheStopFlag) {
    ScriptSession script(SCRIPT);
    EXPECT_TRUE(script.run("do loop; say never"));
    std::string sent = script.sent();
    EXPECT_EQ(sent.find("never"), std::string::npos);
    // One "x" for each level the bound allowed.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 'x'), MAX_SCRIPT_NESTING - 1);
    // Searched rather than compared whole, because the echoes of the lines sent on the way down
    // are shown as well.
    std::string shown = script.shown();
    EXPECT_NE(shown.find("Hero!> Scripts nested too deeply!\r\n"), std::string::npos);
    // The bound counts depth, not repeats of one label, so two labels calling each other are
    // stopped in the same way.
    EXPECT_TRUE(script.run("do ping; say never"));
    EXPECT_EQ(script.sent(), "");
    // Nothing is left nested: the next line runs normally.
    EXPECT_FALSE(script.run("say after"));
    EXPECT_EQ(script.sent(), "after\r\n");
}

TEST(Interpreter, CommandsChangeVariablesWithinTheirCapacity) {
    ScriptSession script(SCRIPT);
    // The script lives through all cases, so most lines set the variable before changing it. The
    // mode of xlat is 0 for any case and 1 for exact case: on "aAa", replacing "A" in mode 1
    // changes only the middle letter. Results are cut to the capacity: "abcd" with "a" turned into
    // "xyz" would be "xyzbcd" and stays "xyzb". For setword, negative numbers count from the end,
    // so -3 of three words is the first, and a number out of range leaves the old value.
    struct Case {
        const char* line;
        const char* variable;
        const char* expected;
    } cases[] = {
        {"set v hello world", "v", "helloworld"},
        {"set v", "v", ""},
        {"set v CHARACTER \"-\" VERSION", "v", "Hero-0.1k"},
        {"set short abcdefgh", "short", "abcd"},
        {"set nostore x", "nostore", "<none>"},
        {"set v education; clean v \"aeiou\"", "v", "dctn"},
        {"set v education; clean v", "v", "education"},
        {"set v education; xlat v 1 \"u\" \"U\"", "v", "edUcation"},
        {"set v aAa; xlat v 0 \"a\" \"b\"", "v", "bbb"},
        {"set v aAa; xlat v 1 \"A\" \"b\"", "v", "aba"},
        {"set v aAa; xlat v", "v", "aAa"},
        {"set v abab; xlat v 1 \"ab\" \"x\"", "v", "xx"},
        {"set v abab; xlat v 1 \"b\" \"bb\"", "v", "abbabb"},  // replaced text is not rescanned
        {"set v abab; xlat v 1 \"\" \"x\"", "v", "abab"},
        {"set v abab; xlat v 1 \"a\"", "v", "bb"},
        {"set short abcd; xlat short 1 \"a\" \"xyz\"", "short", "xyzb"},
        {"set w previous; setword w \"alpha beta gamma\" -3", "w", "alpha"},
        {"set w previous; setword w \"alpha beta gamma\" 2", "w", "beta"},
        {"set w previous; setword w \"alpha beta gamma\" 4", "w", "previous"},
        {"set w previous; setword w \"\" 1", "w", "previous"},
        {"set w previous; setword w \"alpha beta\"", "w", "alpha"},  // word 1 before any trigger
        {"set v gold; set w v", "w", "gold"},
    };
    for (const Case& c : cases) {
        script.run(c.line);
        EXPECT_EQ(script.value(c.variable), c.expected) << c.line;
    }
    EXPECT_EQ(script.shown(), "");  // no notices on the way
    // Three notices show that an unknown variable does not end the line.
    script.run("clean nosuch x; xlat nosuch 1 a b; setword nosuch a 1");
    std::string notice = "Hero!> Unknown variable!\r\n";
    EXPECT_EQ(script.shown(), notice + notice + notice);
}

TEST(Interpreter, PutAndPutmoreWriteTheInputPane) {
    ScriptSession script(SCRIPT);
    // put replaces the pane's text and putmore appends to it; put without a value empties the
    // pane.
    script.run("put hello; putmore \" world\"");
    EXPECT_EQ(script.input_text(), "hello world");
    script.run("put CHARACTER");
    EXPECT_EQ(script.input_text(), "Hero");
    script.run("put");
    EXPECT_EQ(script.input_text(), "");
    // Text written to the input pane only waits there; the host gets nothing.
    EXPECT_EQ(script.sent(), "");
}

TEST(Interpreter, BeepRingsTheBellAsItsNumberSays) {
    ScriptSession script(SCRIPT);
    auto& backend = script.user().backend();
    struct Case {
        const char* line;
        // A negative number is a count of 0xFFFF beeps; any other number is a sound type rung
        // once. Arguments are joined first, so "-" and 2 make -2, and 3x does not count as a
        // number and gives type 0.
        std::vector<unsigned> types;
    } cases[] = {
        {"beep -3", {0xFFFF, 0xFFFF, 0xFFFF}},
        {"beep", {0xFFFF}},
        {"beep 3x", {0}},
        {"beep 16", {16}},
        {"beep \"-\" 2", {0xFFFF, 0xFFFF}},
    };
    for (const Case& c : cases) {
        // The backend keeps every beep since the start, so only the part behind this mark belongs
        // to the case.
        size_t before = backend.beep_types().size();
        script.run(c.line);
        std::vector<unsigned> rung(backend.beep_types().begin() + static_cast<long>(before),
                                   backend.beep_types().end());
        EXPECT_EQ(rung, c.types) << c.line;
    }
}

TEST(Interpreter, TheFirstDrawsOfAFreshProgramAreAlwaysTheSame) {
    ScriptSession script(SCRIPT);
    // rand's first values: 41, 18467, 6334, 26500.
    script.run("if COIN say h else say t");
    script.run("if COIN say h else say t");
    script.run("if chance(50) say yes else say no");
    script.run("if chance(50) say yes else say no");
    // The draws fall on opposite sides of the middle: COIN is true for the high 18467 but not for
    // 41, while chance(50) is true for the low 6334 but not for 26500. One draw more or less
    // before these lines would shift every answer.
    EXPECT_EQ(script.sent(), "t\r\nh\r\nyes\r\nno\r\n");
}

TEST(Interpreter, TermClosesTheSessionAndRunsNothingAfterIt) {
    ScriptSession script(SCRIPT);
    // Taken now because the session is gone after term; from then on only the handle can be asked
    // about.
    HWND window = script.harness().window();
    EXPECT_TRUE(script.run("say a; do other; term; say b"));  // do other stops before term
    EXPECT_TRUE(IsWindow(window));
    // Closing the session also sets the stop flag, so "say b" does not run against a session that
    // no longer exists.
    EXPECT_TRUE(script.run("term; say b"));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(script.harness().host_received(), "a\r\n");
}

TEST(Interpreter, PopupShowsTheTextUnderTheCharactersNameAndLeavesTheSessionUsable) {
    ScriptSession script(SCRIPT);
    std::string screen;
    bool sessionEnabled = false;
    ModalAnswers answers(script.user());
    answers.then([&](TestUser& user) {
        screen = user.screen();
        // Read while the box is open: the popup must not disable the session window, and a check
        // after the box closes could not show that.
        sessionEnabled = IsWindowEnabled(script.harness().window());
        user.queue_press(VK_RETURN);
    });
    EXPECT_FALSE(script.run("popup \"Done, \" CHARACTER; say after"));
    EXPECT_NE(screen.find("Done, Hero"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Hero"), std::string::npos);
    EXPECT_NE(screen.find("OK"), std::string::npos);
    EXPECT_TRUE(sessionEnabled);
    EXPECT_EQ(script.sent(), "after\r\n");
    // No step is left in answers, so a box opened here would fail the test.
    EXPECT_FALSE(script.run("popup; popup \"\"; say quiet"));  // nothing to show: no box
    EXPECT_EQ(script.sent(), "quiet\r\n");
}

TEST(Interpreter, ASessionClosedWhileABoxIsOpenIsNotTouchedAfterIt) {
    ScriptSession script(SCRIPT);
    ModalAnswers answers(script.user());
    answers.then([&](TestUser& user) {
        // Elsewhere, the session window is closed (a nested script's term, the user).
        DestroyWindow(script.harness().window());
        user.queue_press(VK_RETURN);
    });
    // popup returns into a line whose session was destroyed. The line has to end with the stop
    // flag before "set" or "say" reaches for the session again.
    EXPECT_TRUE(script.run("popup wait; set v after; say after"));
    EXPECT_EQ(script.harness().host_received(), "");
}

// The session is closed while the first question is open: the command stops there and the
// second question is never asked (a box with no step left for it would fail the test).
TEST(Interpreter, NoFurtherQuestionForASessionClosedInAnEarlierBox) {
    ScriptSession script(SCRIPT);
    int boxes = 0;
    ModalAnswers answers(script.user());
    answers.then([&](TestUser& user) {
        ++boxes;
        DestroyWindow(script.harness().window());
        user.queue_press('Y');
    });
    // Both questions are values of a single say, so checking for a closed session between commands
    // is not enough: it has to happen after each value as well.
    EXPECT_TRUE(script.run("say yesno(\"first?\") yesno(\"second?\"); say after"));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(script.harness().host_received(), "");
}

TEST(Interpreter, PromptAsksForAValueAndCancelEndsTheScript) {
    ScriptSession script(SCRIPT);
    std::string screen;
    {
        // Each dialog gets its answers in a block of its own, so they are finished before the next
        // dialog is set up.
        ModalAnswers answers(script.user());
        answers.then([&](TestUser& user) {
            screen = user.screen();
            // End puts the caret behind the offered "abc", so the typed text is appended to it
            // instead of replacing it.
            user.queue_press(VK_END);
            user.queue_type("xyz");
            user.queue_press(VK_RETURN);
        });
        // The second value is the offered text, and the values after it are joined into the
        // question.
        EXPECT_FALSE(script.run("prompt v \"abc\" \"Your \" \"name?\"; say v"));
    }
    EXPECT_NE(screen.find("Your name?"), std::string::npos) << screen;
    EXPECT_NE(screen.find("abc"), std::string::npos);
    EXPECT_EQ(script.value("v"), "abcxyz");
    EXPECT_EQ(script.sent(), "abcxyz\r\n");
    {
        ModalAnswers answers(script.user());
        answers.press(VK_ESCAPE);
        // Cancelling stops the script and leaves the variable as it was, not set to the offered
        // "new".
        EXPECT_TRUE(script.run("prompt v \"new\" \"Again?\"; say never"));
    }
    EXPECT_EQ(script.value("v"), "abcxyz");
    // No question: no dialog, and the script ends.
    EXPECT_TRUE(script.run("prompt v \"x\"; say never"));
    EXPECT_EQ(script.sent(), "");
    // An unknown variable opens no dialog and, unlike a missing question, lets the line go on.
    EXPECT_FALSE(script.run("prompt nosuch \"x\" \"q\"; say on"));
    EXPECT_EQ(script.sent(), "on\r\n");
}

TEST(Interpreter, ExecStartsAProgramWithItsWordsAsPlainArguments) {
    ScriptSession script(SCRIPT);
    // An absolute path, so it holds whatever directory the started program runs in.
    std::string report = std::filesystem::current_path().string() + "/report.txt";
    // The started program inherits this variable, so it has to be set before exec and may be
    // removed only once the report has arrived.
    setenv("ZIRT_ARGUMENTS_FILE", report.c_str(), 1);
    // Quotes, $(...) and backquotes are text here; the semicolon inside quotes does not end the
    // command either, so the whole rest reaches the program.
    script.run(std::string("exec ") + ZIRT_WRITE_ARGUMENTS +
               " one \"two; touch pwned1\" $(touch pwned2) `touch pwned3` | touch pwned4");
    // exec does not wait for the program, so the test waits for its report.
    std::string text = await_file(report) ? read_file(report) : "<none>";
    unsetenv("ZIRT_ARGUMENTS_FILE");
    // Each find passes one line end, which skips the two lines before the arguments.
    size_t argv = text.find('\n', text.find('\n') + 1) + 1;  // after the directory and descriptors
    // The words are split at spaces even inside quotes, and the quote characters stay part of
    // them: "two; is one argument and pwned1" another.
    EXPECT_EQ(text.substr(argv),
              std::string(ZIRT_WRITE_ARGUMENTS) +
                  "\none\n\"two;\ntouch\npwned1\"\n$(touch\npwned2)\n`touch\npwned3`\n|\ntouch\n"
                  "pwned4\n");
    // A shell between exec and the program would have run the touch commands and left these files.
    for (const char* never : {"pwned1", "pwned2", "pwned3", "pwned4"}) {
        EXPECT_FALSE(std::filesystem::exists(never)) << never;
    }
    EXPECT_EQ(script.shown(), "");
}

TEST(Interpreter, ExecTellsWhyAFileCouldNotBeStarted) {
    ScriptSession script(SCRIPT);
    write_file("notes.txt", "a document");
    std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    // With only the test directory in PATH, notes.txt exists but nothing can open it, which is the
    // third outcome. The old value is put back before the checks.
    setenv("PATH", std::filesystem::current_path().c_str(), 1);  // no opener for documents
    // The quoted text is taken as one file name, semicolon included, so nothing behind the
    // semicolon is run.
    script.run("exec nosuch.exe; exec \"nosuch;touch pwned\"; exec notes.txt");
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(script.shown(),
              "Hero!> File not found.\r\nHero!> File not found.\r\n"
              "Hero!> File has no association.\r\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(Interpreter, LongValuesReachCommandsWhole) {
    ScriptSession script(SCRIPT);
    std::string longText(250, 'x');
    // The values are joined to 250 + 4 = 254 characters, which fits the 300 of big.
    script.run("set big \"" + longText + "\" tail");
    EXPECT_EQ(script.value("big"), longText + "tail");
    // The match lies at the very end, so it is found only if the whole value reached findstr.
    script.run("say big; if findstr(big,\"tail\") say found");
    EXPECT_EQ(script.sent(), longText + "tail\r\nfound\r\n");
    // A joined text is cut to the 1023 characters of the text buffer.
    script.run("say big big big big");
    EXPECT_EQ(script.sent(), (longText + "tail")
                                     .append(longText + "tail")
                                     .append(longText + "tail")
                                     .append(longText + "tail")
                                     .substr(0, 1023) +
                                 "\r\n");
}

// Values of every length reach setword whole, and the longest value there can be (32766
// characters, more than the work buffer holds) is translated whole by xlat; AddressSanitizer
// watches every copy on the way.
TEST(Interpreter, SetwordAndXlatWorkOnWholeLongValues) {
    ScriptSession script("[Variables]\nw=,32\nhuge=,32766\n");
    // In the first case the second word begins at offset 126 and runs past 127. The others place a
    // long word before the wanted one, counted from the end and from the start.
    struct Case {
        std::string text;
        const char* number;
        const char* word;
    } cases[] = {
        {std::string(125, 'x') + " abcdef", "2", "abcdef"},  // across character 127
        {std::string(200, 'x') + " tail", "-1", "tail"},
        {"head " + std::string(200, 'x') + " mid " + std::string(200, 'y'), "3", "mid"},
    };
    for (const Case& c : cases) {
        script.run("set w previous; setword w \"" + c.text + "\" " + c.number);
        EXPECT_EQ(script.value("w"), c.word) << c.number;
    }
    // A set goes through the text buffer and cannot give a value this long, so xlat grows it in
    // the next step.
    script.run("set huge \"" + std::string(1000, 'a') + "\"");
    // 1000 letters turned into 40 each would make 40000, more than the capacity of 32766.
    script.run("xlat huge 1 a \"" + std::string(40, 'a') + "\"");  // cut to its capacity
    ASSERT_EQ(script.value("huge"), std::string(32766, 'a'));
    script.run("xlat huge 1 a b");
    EXPECT_EQ(script.value("huge"), std::string(32766, 'b'));
    // The 32766 letters form 16383 pairs, each shrinking to one letter.
    script.run("xlat huge 1 bb c");
    EXPECT_EQ(script.value("huge"), std::string(16383, 'c'));
}

TEST(Interpreter, FileCommandsSendRecordAndLog) {
    ScriptSession script(SCRIPT);
    write_file("notes.txt", "line one\nline two\n");
    // rec without a name ends the recording, so the last line goes only to the host. The note is
    // shown but never sent, and so is not recorded.
    script.run("rec out.txt; say hi; note quiet; rec; say unrecorded");
    // The log takes the opposite view: it keeps what is shown, so the notice lands there until log
    // without a name stops it.
    script.run("log session.log; note logged; log; note not logged");
    script.run("send notes.txt");
    EXPECT_EQ(read_file("out.txt"), "hi\r\n");
    EXPECT_EQ(read_file("session.log"), "Hero!> logged\r\n");
    EXPECT_EQ(script.sent(), "hi\r\nunrecorded\r\nline one\nline two\n");
}

// Script files are outside input: lines put together at random from the language's pieces (and
// pieces of nothing) must run or be refused without harm. Dialogs, programs and files are left
// out; the sanitizer build checks every access.
TEST(Interpreter, RandomLinesRunWithoutHarm) {
    ScriptSession script(SCRIPT);
    // Besides whole commands there are stray quotes and brackets, format signs, bytes above 127, a
    // long run of letters and numbers at and beyond the 16-bit limits. None of the pieces closes
    // the session, so it must still be there after every round.
    const char* pieces[] = {
        "say ",
        "note ",
        "if ",
        "IF ",
        "else ",
        "ELSE",
        ";",
        "; ",
        "\"",
        "\\n",
        "(",
        ")",
        ",",
        " ",
        "\t",
        "set v ",
        "set short ",
        "set big ",
        "set nostore ",
        "xlat v 0 ",
        "xlat big 1 ",
        "clean v ",
        "clean big ",
        "setword w ",
        "setword big ",
        "-1 ",
        "0 ",
        "32767 ",
        "-32768 ",
        "65536 ",
        "COIN ",
        "chance(",
        "equstr(",
        "findstr(",
        "TRIGGER_LINE ",
        "TRIGGER_PREV ",
        "CHARACTER ",
        "PASSWORD ",
        "v ",
        "big ",
        "do loop",
        "do greet ",
        "do other",
        "put ",
        "putmore ",
        "break",
        "wait ",
        "trigger ",
        "clear",
        "beep -2 ",
        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
        "\x80\xff",
        "%s%d%",
        "=",
        "[Scripts]",
    };
    // The fixed seed repeats the same lines on every run of the same build, so a failing line can
    // be met again.
    std::mt19937 random(1234);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 40);
    // Arming needs a trigger that exists; the unknown-trigger box is answered each time it comes.
    ModalAnswers answers(script.user());
    // Queued in advance, because nobody can tell which of the random lines will open a box.
    for (int i = 0; i < 200; ++i) {
        answers.press(VK_RETURN);
    }
    for (int round = 0; round < 1500; ++round) {
        std::string line;
        for (int n = length(random); n > 0; --n) {
            line += pieces[pick(random)];
        }
        script.run(line);
        ASSERT_NE(script.session(), nullptr) << line;
        for (const char* name : {"v", "short", "big"}) {
            const VariableEntry& variable =
                script.session()->variables[find_variable(script.session(), name, false)];
            // The rule every command has to keep: the text in a variable is never longer than its
            // capacity, whatever ran before.
            ASSERT_LE(std::strlen(variable.value), static_cast<size_t>(variable.capacity)) << line;
        }
        // Reading discards the collected text, which would otherwise pile up over all rounds.
        if (round % 100 == 0) {
            script.shown();
            script.sent();
        }
    }
    while (answers.steps_left() > 0) {  // the boxes that did not come
        // Each of these lines opens the unknown-trigger box and uses up one queued answer, until
        // none is left over.
        script.run("trigger nosuch");
    }
}

}  // namespace
}  // namespace zirt::testing
