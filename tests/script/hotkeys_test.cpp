/*
 * Loads a [HotKeys] section and compares the labels bound in the session with the expected key
 * codes, then checks the table that turns key names into codes. The session's array is indexed by
 * key code, and an empty string there means an unbound key.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "script/hotkeys.h"
#include "script_session.h"

namespace zirt::testing {
namespace {

// Gathers every bound slot, so comparing the whole map also catches a binding that should not
// exist.
std::map<int, std::string> bound_keys(Session* session) {
    std::map<int, std::string> bound;
    for (int code = 0; code < HOTKEY_SLOTS; ++code) {
        if (session->hotkeys[code][0] != '\0') {
            bound[code] = session->hotkeys[code];
        }
    }
    return bound;
}

TEST(Hotkeys, NamesBindTheirKeyCodesInAnyCase) {
    ScriptSession script(R"([HotKeys]
F1=greet
s_f5=leave
X_UP=north
num7=nw
x_ent=enter
esc=flee
ctrl_a=x
f13=x
a=x
f2=
f12=twenty_characters_xx
)");
    ASSERT_TRUE(script.loaded());
    // The prefix x_ adds 0x100 and s_ adds 0x200 to the plain code, so s_f5 is 0x200 + 0x74.
    // Labels are cut to 16 characters; unknown names and empty labels bind nothing.
    std::map<int, std::string> expected = {
        {0x70, "greet"},  {0x274, "leave"}, {0x126, "north"},           {0x67, "nw"},
        {0x10D, "enter"}, {0x1B, "flee"},   {0x7B, "twenty_character"},
    };
    EXPECT_EQ(bound_keys(script.session()), expected);
}

TEST(Hotkeys, TheTableHasEveryNameOnceInItsOrder) {
    int count = 0;
    std::map<int, std::string> codes;
    // The table ends at an entry with an empty name.
    for (const KeyName* entry = KEY_NAMES; entry->name[0] != '\0'; ++entry, ++count) {
        // The map is keyed by code, so emplace fails when two names share one.
        EXPECT_TRUE(codes.emplace(entry->code, entry->name).second) << entry->name;
    }
    EXPECT_EQ(count, 57);
    EXPECT_STREQ(KEY_NAMES[0].name, "esc");
    EXPECT_EQ(codes.at(0x0C), "cntr");
    EXPECT_EQ(codes.at(0x12E), "x_del");
    EXPECT_EQ(codes.at(0x27B), "s_f12");
}

TEST(Hotkeys, AFileWithoutTheSectionBindsNothing) {
    ScriptSession script("[Scripts]\ngreet=say hi\n");
    EXPECT_TRUE(bound_keys(script.session()).empty());
}

}  // namespace
}  // namespace zirt::testing
