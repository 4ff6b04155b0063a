// The password given on the command line is gone from the process's argument list once the real
// zirt has started: what `ps` and /proc/PID/cmdline show others holds stars in its place.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/zirt_terminal.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

std::string arguments_of(pid_t pid) {
    std::string text = read_file("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : text) {
        c = c == '\0' ? ' ' : c;
    }
    return text;
}

TEST(PasswordArgument, IsStarsInTheProcessArgumentsAfterStartUp) {
    struct Case {
        std::vector<std::string> arguments;
        const char* shown;  // the password's argument as the process list then has it
    } cases[] = {
        {{"-c=Hero", "-p=Sesame1"}, "-p=*******"},
        {{"-P=Sesame1", "-c=Hero"}, "-P=*******"},
        {{"127.0.0.1", "4000", "hero.zrt", "Hero", "Sesame1"}, " *******"},
        {{"-p=Wrong1", "-p=Sesame1"}, "-p=****** -p=*******"},
        // Not read (debug mode ends the reading, ";" starts a comment), yet no less a secret.
        {{"-d", "-p=Sesame1"}, "-d -p=*******"},
        {{"-c=Hero", ";", "-P=Sesame1"}, "; -P=*******"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        ZirtTerminal zirt(c.arguments);
        // The About box (on the first start) or the frame's menu bar is up: start-up is done.
        ASSERT_TRUE(zirt.wait_until([](const Screen& s) {
            return s.shows("About ZIRT") || s.shows("File");
        })) << zirt.screen().text();
        std::string shown = arguments_of(zirt.pid());
        EXPECT_EQ(shown.find("Sesame1"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Wrong1"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        zirt.signal(SIGTERM);
        EXPECT_NE(zirt.wait_exit(), -1);
    }
}

}  // namespace
}  // namespace zirt::testing
