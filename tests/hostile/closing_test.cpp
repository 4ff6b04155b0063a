// Sessions closed at every point where their own code can be on the stack, in the whole program on
// the headless screen with a real loopback host: during the connect wait, inside a trigger's
// label, while its popup, prompt or yes/no box is open, while a wait's time-out is pending, and
// while a large file sent waits in the socket layer for a host that stopped reading. Each is
// closed by the ways a session ends: Close, Close All and Exit from the menus, `term`, the host's
// close and SIGTERM. Nothing may touch freed memory (AddressSanitizer watches) and every global
// block the session held is given back.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

#include "platform/api.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/end_signals.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "shell/program_windows.h"
#include "support/fresh_state.h"
#include "support/loopback_peer.h"
#include "support/pump_steps.h"
#include "support/test_clock.h"

namespace zirt::testing {
namespace {

enum class Point { ConnectWait, TriggerLabel, Popup, Prompt, YesNo, WaitPending, SendFile };
enum class Closer { Close, CloseAll, Exit, Term, HostClose, Sigterm };

struct Case {
    const char* name;
    Point point;
    Closer closer;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// What the trigger's label does once the host's line fires it; what follows the box must never
// run on a closed session.
const char* label_for(Point point) {
    switch (point) {
        case Point::TriggerLabel:
            return "term;say after";
        case Point::Popup:
            return "popup \"the box\";say after";
        case Point::Prompt:
            return "prompt answer \"\" \"Your answer?\";say after";
        case Point::YesNo:
            return "if yesno(\"Sure?\") say after yes else say after no";
        default:
            return "say fired";
    }
}

std::string script_for(Point point) {
    std::string script = "[Variables]\nanswer=,16\n[Triggers]\nfire=\"fire now\",0\n";
    script += "never=\"never sent\",0\n[Scripts]\n";
    script += point == Point::WaitPending ? "init=log hero.log;wait never 30 fired late\n"
                                          : "init=log hero.log;trigger fire fired\n";
    script += std::string("fired=") + label_for(point) + "\nlate=note \"too late\"\n";
    return script;
}

bool ends_program(Closer closer) {
    return closer == Closer::Exit || closer == Closer::Sigterm;
}

// The person's (or the host's, or the system's) part in closing.
void close_by(Closer closer, TestUser& user, LoopbackPeer& host) {
    switch (closer) {
        // A click on the menu bar: a box that is not modal keeps the keys, never the mouse.
        case Closer::Close:
            user.queue_click_cell(2, 0);
            user.queue_type("c");
            break;
        case Closer::CloseAll:
            user.queue_click_cell(8, 0);
            user.queue_type("a");
            break;
        case Closer::Exit:
            user.queue_click_cell(2, 0);
            user.queue_type("x");
            break;
        case Closer::Term:
            user.queue_type(";term");
            user.queue_press(VK_RETURN);
            break;
        case Closer::HostClose:
            // A last line, then the host ends its stream but still reads: whatever the session
            // sends after the end arrives and shows.
            host.write_some("said before the end\r\n");
            host.close_sending();
            user.queue_press(VK_SHIFT);  // the box stays; a person's hand on the keyboard
            break;
        case Closer::Sigterm:
            std::raise(SIGTERM);
            user.queue_press(VK_SHIFT);
            break;
    }
}

bool box_open() {
    return FindWindow("#32770", "Hero") != 0;
}

// The session's box is still up (it outlives a closed window) and has the keys: a person presses
// Enter, which answers OK or Yes, the answer that would let the script go on.
void answer_box(TestUser& user) {
    ASSERT_TRUE(box_open()) << user.screen();
    user.queue_press(VK_RETURN);
}

// The host's close is told once, after the session's own box.
void answer_connection_closed(TestUser& user) {
    EXPECT_FALSE(box_open()) << user.screen();
    EXPECT_NE(FindWindow("#32770", "Session End"), 0) << user.screen();
    user.queue_press(VK_RETURN);
}

class Closing : public ::testing::TestWithParam<Case> {};

TEST_P(Closing, LeavesNothingBehind) {
    const Case& c = GetParam();
    const unsigned blocksAtStart = zirt::platform::live_global_blocks();
    std::string big(3 * 1024 * 1024, ' ');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    write_file("big.txt", big);
    int exitCode = -1;
    // As the program's own main turns them on: SIGTERM then asks for an orderly end.
    zirt::platform::end_loop_on_signals();
    {
        ProgramWindows program("");
        LoopbackListener listener(8, 4096);
        LoopbackListener full(0);
        LoopbackPeer filler;
        resolvedAddress = inet_addr("127.0.0.1");
        requestPortNumber = listener.port();
        if (c.point == Point::ConnectWait) {
            filler = LoopbackPeer::connect_to(full.port());
            ASSERT_TRUE(filler.wait_connected());
            requestPortNumber = full.port();
        }
        const unsigned blocksBefore = zirt::platform::live_global_blocks();
        LoopbackPeer host;
        HWND window = 0;
        if (c.point == Point::ConnectWait) {
            PumpSteps steps(program.user());
            steps.after(1001, [&](TestUser& user) {
                ASSERT_TRUE(box_open()) << "no connect dialog";
                close_by(c.closer, user, host);
            });
            window = program.open_session("Hero", script_for(c.point));
            EXPECT_EQ(window, 0);
        } else {
            window = program.open_session("Hero", script_for(c.point));
            ASSERT_NE(window, 0);
            host = listener.accept();
            ASSERT_TRUE(host.valid());
        }

        auto closeNow = [&](TestUser& user) { close_by(c.closer, user, host); };
        if (c.point == Point::Popup || c.point == Point::Prompt || c.point == Point::YesNo) {
            program.answers().then([&](TestUser& user) {
                EXPECT_TRUE(box_open()) << user.screen();
                closeNow(user);
            });
            // The session's own box is still up after a Close or the host's close and is answered
            // as a person would.
            if (!ends_program(c.closer)) {
                program.answers().then([&](TestUser& user) {
                    if (c.closer == Closer::HostClose) {
                        // Nothing shows it, but the close has come while the box is up.
                        EXPECT_TRUE(ProgramWindows::session(window)->closeDeferred);
                    }
                    answer_box(user);
                });
            }
            if (c.closer == Closer::HostClose) {
                program.answers().then(answer_connection_closed);
            }
            // A bare-LF host's lines are shown one by one, after the label of the one before.
            host.write_some(c.closer == Closer::HostClose ? "fire now\nsaid in the same read\n"
                                                          : "fire now\r\n");
            program.run();
        } else if (c.point == Point::TriggerLabel) {
            host.write_some("fire now\r\n");
            program.run();
        } else if (c.point == Point::WaitPending || c.point == Point::SendFile) {
            if (c.point == Point::SendFile) {
                program.user().type(";send big.txt");
                program.user().press(VK_RETURN);
                program.user().type("typed meanwhile");
                program.user().press(VK_RETURN);
            }
            if (c.closer == Closer::HostClose) {
                program.answers().press(VK_RETURN);
            }
            close_by(c.closer, program.user(), host);
            if (c.closer != Closer::Sigterm) {
                program.run();
            }
        }

        if (c.point == Point::SendFile && !ends_program(c.closer) &&
            c.closer != Closer::HostClose) {
            // The host reads again before the closed socket's linger runs out: the file, then
            // the line typed meanwhile, whole and in order.
            const std::string expected = big + "typed meanwhile\r\n";
            pump_until([&] {
                host.read_available();
                return host.received().size() >= expected.size() || host.ended();
            });
            EXPECT_TRUE(host.received() == expected)
                << "received " << host.received().size() << " of " << expected.size();
        }
        if (ends_program(c.closer)) {
            exitCode = program.run_to_end();
        } else {
            EXPECT_EQ(session_window_titled("Hero"), 0) << program.user().screen();
            // The wait's time-out and the socket layer's linger fall due: nothing of the session
            // runs.
            advance_clock(60 * 1000);
            program.run();
            EXPECT_EQ(zirt::platform::live_global_blocks(), blocksBefore);
            exitCode = program.exit_by_menu();
        }
        host.read_available();
        EXPECT_EQ(host.received().find("after"), std::string::npos) << "the label went on";
        if (c.closer == Closer::HostClose) {
            // Sent while the session was busy (in a box, say): shown and logged all the same.
            const std::string log = read_file("hero.log");
            EXPECT_NE(log.find("said before the end"), std::string::npos) << log;
            if (c.point == Point::Popup || c.point == Point::Prompt || c.point == Point::YesNo) {
                EXPECT_NE(log.find("said in the same read"), std::string::npos) << log;
            }
        }
    }
    zirt::platform::stop_ending_loop_on_signals();
    EXPECT_EQ(exitCode, c.closer == Closer::Sigterm ? 128 + SIGTERM : 0);
    EXPECT_EQ(zirt::platform::live_global_blocks(), blocksAtStart);
}

// A popup from a typed line has no receive drain under it: the host's close is told at once, over
// the popup, and the session window goes while the popup still waits. The person had gone back to
// typing in the session (the popup allows it); once the window is gone the popup has the keys
// again, and what followed it on the line is never sent.
TEST(ClosingUnderATypedPopup, TheHostsCloseIsToldAtOnceAndThePopupKeepsTheKeys) {
    const unsigned blocksAtStart = zirt::platform::live_global_blocks();
    int exitCode = -1;
    {
        ProgramWindows program("");
        LoopbackListener listener(8, 4096);
        resolvedAddress = inet_addr("127.0.0.1");
        requestPortNumber = listener.port();
        HWND window = program.open_session("Hero", script_for(Point::TriggerLabel));
        ASSERT_NE(window, 0);
        LoopbackPeer host = listener.accept();
        ASSERT_TRUE(host.valid());
        HWND input = ProgramWindows::session(window)->hwndInput;
        program.answers()
            .then([&](TestUser& user) { user.queue_click(input); })
            .then([&](TestUser& user) {
                EXPECT_EQ(user.focus(), input) << user.screen();
                close_by(Closer::HostClose, user, host);
            })
            .then([](TestUser& user) {
                EXPECT_NE(FindWindow("#32770", "Session End"), 0) << user.screen();
                EXPECT_TRUE(box_open()) << user.screen();
                user.queue_press(VK_RETURN);
            })
            .then(answer_box);
        program.user().type(";popup \"the box\";say after");
        program.user().press(VK_RETURN);
        program.run();
        EXPECT_FALSE(box_open()) << program.user().screen();
        EXPECT_EQ(session_window_titled("Hero"), 0) << program.user().screen();
        host.read_available();
        EXPECT_EQ(host.received().find("after"), std::string::npos) << "the line went on";
        exitCode = program.exit_by_menu();
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(zirt::platform::live_global_blocks(), blocksAtStart);
}

std::vector<Case> all_cases() {
    struct Named {
        const char* name;
        Closer closer;
    } closers[] = {{"Close", Closer::Close},         {"CloseAll", Closer::CloseAll},
                   {"Exit", Closer::Exit},           {"Term", Closer::Term},
                   {"HostClose", Closer::HostClose}, {"Sigterm", Closer::Sigterm}};
    std::vector<Case> cases;
    static std::vector<std::string> names;
    names.reserve(64);
    auto add = [&](const char* point, Point p, std::initializer_list<Closer> which) {
        for (const Named& n : closers) {
            for (Closer w : which) {
                if (w == n.closer) {
                    names.push_back(std::string(point) + n.name);
                    cases.push_back({names.back().c_str(), p, n.closer});
                }
            }
        }
    };
    const auto everyone = {Closer::Close, Closer::CloseAll,  Closer::Exit,
                           Closer::Term,  Closer::HostClose, Closer::Sigterm};
    // While the host has not answered, the wait's dialog keeps the person to itself (its Cancel
    // is the connecting tests' part), there is no host to close and no script to run `term`.
    add("ConnectWait", Point::ConnectWait, {Closer::Sigterm});
    add("TriggerLabel", Point::TriggerLabel, {Closer::Term});
    // The popup leaves the frame usable; the prompt and the yes/no box keep the person to
    // themselves, so only the host or the system can end the session meanwhile.
    add("Popup", Point::Popup,
        {Closer::Close, Closer::CloseAll, Closer::Exit, Closer::HostClose, Closer::Sigterm});
    add("Prompt", Point::Prompt, {Closer::HostClose, Closer::Sigterm});
    add("YesNo", Point::YesNo, {Closer::HostClose, Closer::Sigterm});
    add("WaitPending", Point::WaitPending, everyone);
    add("SendFile", Point::SendFile, everyone);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPoint, Closing, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace zirt::testing
