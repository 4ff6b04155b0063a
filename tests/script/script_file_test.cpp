/*
 * Checks what load_script_file builds in a session from the sections of a script file: variables,
 * triggers, aliases and the init script. Most tests let ScriptSession write and load the file,
 * then compare the session's arrays or the text that was sent and shown. Tests that load again
 * first call free_script_data, then set requestScript or a failing allocation and call the loader
 * directly. An empty script name or a missing file counts as success, while an unusable capacity,
 * an overlong path or a failed allocation makes loading fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/api.h"
#include "script/aliases.h"
#include "script/script_file.h"
#include "script/triggers.h"
#include "script/variables.h"
#include "script_session.h"
#include "shell/program_buffers.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

struct Declared {
    std::string name;
    short capacity;  // 0: no storage
};

// Reports capacity 0 for a null value pointer whatever the entry's capacity field holds, and
// checks on the way that the allocated flag agrees with the pointer.
std::vector<Declared> variables_of(Session* session) {
    std::vector<Declared> result;
    for (int i = 0; i < session->variableCount; ++i) {
        const VariableEntry& v = session->variables[i];
        EXPECT_EQ(v.allocated != 0, v.value != nullptr) << v.name;
        result.push_back({v.name, v.value != nullptr ? v.capacity : short{0}});
    }
    return result;
}

bool operator==(const Declared& a, const Declared& b) {
    return a.name == b.name && a.capacity == b.capacity;
}
// gtest finds this by the type's namespace and uses it to print mismatching vectors readably.
std::ostream& operator<<(std::ostream& out, const Declared& d) {
    return out << d.name << "/" << d.capacity;
}

TEST(ScriptFile, VariablesAreDeclaredWithTheirCapacitiesInFileOrder) {
    ScriptSession script(R"([Variables]
gold=,16
silver=x,200
copper=200
iron=
tin=abcdefghijklmno,50
Nineteen_chars_long=,8
)");
    ASSERT_TRUE(script.loaded());
    // The capacity is the number after the comma: copper has no comma and gets the default 1024,
    // and iron, with no text at all, gets no storage. The 15 letters of tin and its comma fill the
    // 16 characters read, so its 50 is lost and the default applies. Names are cut to 16
    // characters.
    std::vector<Declared> expected = {{"gold", 16},           {"silver", 200},
                                      {"copper", 1024},       {"iron", 0},
                                      {"tin", 1024},  // cut at 16
                                      {"Nineteen_chars_l", 8}};
    EXPECT_EQ(variables_of(script.session()), expected);
    EXPECT_EQ(script.value("iron"), "<none>");
    EXPECT_EQ(script.value("gold"), "");
}

TEST(ScriptFile, TriggersTakeTheirPatternAtLoadTime) {
    ScriptSession script(R"([Variables]
stored=,16
bare=

[Triggers]
hungry=hungry,0
tell="tells you",1
exact="You are hungry",0
me=CHARACTER,0
fromstored=stored,0
frombare=bare
empty=
lonequote="
)",
                         "Arthur");
    ASSERT_TRUE(script.loaded());
    // An unquoted word naming a variable with storage takes that variable's value, still empty at
    // load, hence the non-null empty pattern of fromstored. The variable bare has no storage, so
    // its name serves as the pattern. Without a number matchCase is 1; for exact, 14 letters and
    // blanks plus two quotes use up the 16 characters, leaving its 0 unread.
    struct Expected {
        const char* name;
        const char* pattern;  // null: none
        short matchCase;
    } expected[] = {
        {"hungry", "hungry", 0},
        {"tell", "tells you", 1},
        {"exact", "You are hungry", 1},  // only the first 16 characters are read
        {"me", "Arthur", 0},
        {"fromstored", "", 0},
        {"frombare", "bare", 1},
        {"empty", nullptr, 1},
        {"lonequote", nullptr, 1},
    };
    Session* session = script.session();
    // Fatal on a mismatch, because the loop below indexes expected by the session's own count.
    ASSERT_EQ(session->triggerCount, static_cast<short>(std::size(expected)));
    for (int i = 0; i < session->triggerCount; ++i) {
        const TriggerEntry& t = session->triggers[i];
        const Expected& e = expected[i];
        EXPECT_STREQ(t.name, e.name);
        // Mapping null to a marker keeps a missing pattern distinct from an empty one and avoids
        // building a string from a null pointer.
        EXPECT_EQ(t.pattern != nullptr ? std::string(t.pattern) : "<none>",
                  e.pattern != nullptr ? e.pattern : "<none>")
            << e.name;
        EXPECT_EQ(t.patternLength, t.pattern != nullptr ? std::strlen(t.pattern) : 0u) << e.name;
        EXPECT_EQ(t.matchCase, e.matchCase) << e.name;
        EXPECT_EQ(t.expiry, 0u) << e.name;
        EXPECT_STREQ(t.label, "");
    }
    EXPECT_NE(session->timerProc, nullptr);
}

// The init line stands first in the file yet uses a trigger and a variable declared below it, so
// it can work only if it runs after the other sections are loaded.
TEST(ScriptFile, InitRunsLastAndCanUseWhatWasLoaded) {
    ScriptSession script(R"([Scripts]
init=set v ready; trigger hp low; say started

[Triggers]
hp=HP:

[Variables]
v=,16
)");
    ASSERT_TRUE(script.loaded());
    EXPECT_EQ(script.value("v"), "ready");
    EXPECT_EQ(script.session()->triggers[0].expiry, EXPIRY_NEVER);
    EXPECT_EQ(script.sent(), "started\r\n");
}

TEST(ScriptFile, FilesWithoutSomeSectionsLoad) {
    {
        ScriptSession script("[Scripts]\ninit=say only scripts\n");
        ASSERT_TRUE(script.loaded());
        EXPECT_EQ(script.session()->variableCount, 0);
        EXPECT_EQ(script.session()->triggerCount, 0);
        EXPECT_EQ(script.session()->timerProc, nullptr);
        // The blank is gone because say joins its tokens without separators.
        EXPECT_EQ(script.sent(), "onlyscripts\r\n");
    }
    {
        // A [Triggers] section without one usable value still makes the timer procedure.
        ScriptSession script("[Triggers]\nt=\n");
        ASSERT_TRUE(script.loaded());
        EXPECT_EQ(script.session()->triggerCount, 1);
        EXPECT_NE(script.session()->timerProc, nullptr);
    }
}

TEST(ScriptFile, LoadingFailsOnAnImpossibleCapacityOrName) {
    // Refused are the largest value of a short, a negative number and one too big for a short.
    for (const char* capacity : {"x,0x10", "x,32767", "x,-5", "x,40000"}) {
        bool zero = std::strcmp(capacity, "x,0x10") == 0;  // not a number: the default
        ScriptSession script(std::string("[Variables]\nok=,8\nbad=") + capacity + "\n");
        EXPECT_EQ(script.loaded(), zero) << capacity;
        // On failure the good entry before the bad one stays counted, and the bad one is not.
        EXPECT_EQ(script.session()->variableCount, zero ? 2 : 1) << capacity;
    }
    ScriptSession script("");
    free_script_data(script.session());
    std::memset(requestScript, 'a', REQUEST_STRING_SIZE - 1);  // no room for the full path
    EXPECT_FALSE(load_script_file(script.session()));
    EXPECT_EQ(script.session()->scriptPath, nullptr);
}

TEST(ScriptFile, NoScriptNameOrAMissingFileLoadsNothing) {
    ScriptSession script("");
    Session* session = script.session();
    free_script_data(session);
    requestScript[0] = '\0';
    EXPECT_TRUE(load_script_file(session));
    EXPECT_EQ(session->scriptPath, nullptr);
    std::strcpy(requestScript, "missing.zrt");
    EXPECT_TRUE(load_script_file(session));
    // Unlike the empty name above, a missing file still leaves its path in the session.
    ASSERT_NE(session->scriptPath, nullptr);
    EXPECT_EQ(session->variableCount + session->triggerCount, 0);
}

TEST(ScriptFile, AliasesAreLoadedInFileOrderAndReleasedWithTheScriptData) {
    ScriptSession script(R"([Aliases]
k=kill
Tell=a_label_longer_than_sixteen
empty=
[Scripts]
init=note ALIAS_LINE "|" ALIAS_ARGS "|"
)");
    ASSERT_TRUE(script.loaded());
    Session* session = script.session();
    ASSERT_EQ(session->aliasCount, 3);
    EXPECT_STREQ(session->aliases[0].name, "k");
    EXPECT_STREQ(session->aliases[0].label, "kill");
    EXPECT_STREQ(session->aliases[1].name, "Tell");
    EXPECT_STREQ(session->aliases[1].label, "a_label_longer_t");
    // An alias without a label keeps its entry, so the indexes still follow the file order.
    EXPECT_STREQ(session->aliases[2].label, "");
    EXPECT_EQ(script.shown(), "Hero!> ||\r\n");  // before any alias: empty
    free_script_data(session);
    EXPECT_EQ(session->aliasCount, 0);
    EXPECT_EQ(session->aliases, nullptr);
}

TEST(ScriptFile, EveryBlockIsReleasedWhicheverAllocationFailed) {
    const std::string text = R"([Variables]
a=,16
b=,16
[Triggers]
t=one
u=two
[Aliases]
k=kill
)";
    int failures = 0;
    // Runs past the last allocation on purpose: numbers 1 to 12 each hit one and make loading
    // fail, while 13 to 15 are never reached and loading succeeds.
    for (unsigned failing = 1; failing < 16; ++failing) {
        ScriptSession script(text);
        Session* session = script.session();
        free_script_data(session);
        // The baseline is taken after the constructor's own load has been released, so it counts
        // no script data.
        unsigned before = zirt::platform::live_global_blocks();
        zirt::platform::fail_nth_global_alloc(failing);
        failures += load_script_file(session) ? 0 : 1;
        zirt::platform::fail_nth_global_alloc(0);
        // Has to cope with a session filled only up to the failed allocation as well as with a
        // complete one.
        free_script_data(session);
        EXPECT_EQ(zirt::platform::live_global_blocks(), before) << failing;
    }
    // The path, three key lists, three arrays, two values, the prefilter and two patterns.
    EXPECT_EQ(failures, 12);
}

}  // namespace
}  // namespace zirt::testing
