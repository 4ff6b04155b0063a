/*
 * Drives the shell's start-up, main loop and shut-down with a simulated screen and user, then
 * checks windows, globals, memory and the settings file. The user's steps must be queued before
 * the call that plays them, since that call blocks while the program runs. Tests that have to act
 * between the phases call start_program, run_main_loop and end_program in that order; the others
 * go through zirt_main. The About box comes up only while ZIRT.INI does not exist, so the first
 * step to queue depends on whether an earlier run has saved its settings.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/api.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/instances.h"
#include "platform/user/end_signals.h"
#include "platform/user/test_seams.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell_fixture.h"
#include "support/fresh_state.h"
#include "support/modal_answers.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

using zirt::display::CellSize;
using zirt::display::MOD_ALT;
using zirt::display::MOD_CTRL;
using zirt::display::MOD_SHIFT;
using zirt::platform::live_global_blocks;
using zirt::platform::program_instance;

std::string dotted(DWORD address) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&address);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

// The match is tied to the start of a line, either after a newline or at offset 0, but not to its
// end: "maximize=" accepts any value. Sections are not looked at, so a key that stands in two of
// them is found in either.
bool has_key(const std::string& file, const std::string& line) {
    return file.find("\n" + line) != std::string::npos || file.rfind(line, 0) == 0;
}

class Startup : public ::testing::Test {
  protected:
    explicit Startup(CellSize screen = {80, 24}) : user(screen) {}
    void SetUp() override { reset_program_values(); }

    // Copies the line so that zirt_main gets a writable buffer, which lives until the run is over.
    int run(const std::string& line, int show = SW_SHOWNORMAL) {
        std::string text = line;
        return zirt_main(program_instance(), 0, text.data(), show);
    }

    TestUser user;
    // Must stay below user, because members are built in order of declaration and this one is
    // built from it.
    ModalAnswers answers{user};
};

// A full run on a 1026 x 768 screen (114 x 48 cells) and on a 639 x 480 one (71 x 30): the nearest
// terminal sizes to the screens the defaults are described for. The saved left and top are those
// the frame was last moved to, maximized or not; the size is the restored one.
TEST(StartupScreens, FirstRunOpensTheFrameAsTheScreenSaysAndSavesEveryKey) {
    struct Case {
        CellSize screen;
        bool maximized;
        RECT restored;
        const char* font;
    } cases[] = {
        {{114, 48}, true, {128, 96, 896, 672}, "send=courier new,-12,0,5"},
        {{71, 30}, false, {79, 60, 556, 420}, "send=courier new,-14,0,5"},
    };
    // Each pass builds its own user, as the screen size is fixed at construction; that is why this
    // test does without the fixture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.columns);
        reset_program_values();
        // Both the files and the cached profile have to go, or the second pass would not be a
        // first run: no About box would come up and the first screen's placement could be read
        // back.
        std::filesystem::remove_all(settings_folder());
        zirt::platform::clear_profile_cache();
        TestUser user(c.screen);
        ModalAnswers answers(user);
        DWORD address = 0;
        RECT shown{};
        answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k"))
            .then([&](TestUser& u) {
                EXPECT_TRUE(IsWindowVisible(hwndFrame));
                EXPECT_FALSE(IsIconic(hwndFrame));
                EXPECT_EQ(IsZoomed(hwndFrame) != 0, c.maximized);
                RECT rect{};
                GetWindowRect(hwndFrame, &rect);
                shown = rect;
                // While the frame is maximized its rectangle is not the restored one, so in that
                // case the restored size is checked only through the saved position line below.
                if (!c.maximized) {
                    EXPECT_EQ(rect.left, c.restored.left);
                    EXPECT_EQ(rect.top, c.restored.top);
                    EXPECT_EQ(rect.right, c.restored.right);
                    EXPECT_EQ(rect.bottom, c.restored.bottom);
                }
                // Copied while the program runs, because localAddress is 0 again once it has
                // ended.
                address = localAddress;
                u.queue_press('F', MOD_ALT);
            })
            .type("x");
        std::string text;
        // Asks for a minimized window on purpose: the step above expects a frame that is not
        // iconic, so the show argument must not decide the first appearance.
        EXPECT_EQ(zirt_main(program_instance(), 0, text.data(), SW_SHOWMINIMIZED), 0);

        std::string file = settings_file();
        EXPECT_NE(address, 0u);
        // Left and top come from the rectangle seen during the run, width and height from the
        // table. The first case must save 896 - 128 = 768 by 672 - 96 = 576, the second 477 by
        // 360.
        for (std::string line :
             {"host_addr=" + dotted(address), std::string("log_file=zirt.log"),
              std::string("echo_sends=1"), std::string("cmd_prefix=59"),
              "position=" + std::to_string(shown.left) + "," + std::to_string(shown.top) + "," +
                  std::to_string(c.restored.right - c.restored.left) + "," +
                  std::to_string(c.restored.bottom - c.restored.top),
              "maximize=" + std::to_string(c.maximized ? 1 : 0),
              std::string("position=10,10,300,200"), std::string("maximize=0"),
              std::string("placement=10,0"), std::string(c.font)}) {
            EXPECT_TRUE(has_key(file, line)) << line << " in\n" << file;
        }
        EXPECT_EQ(hInstance, 0);
        EXPECT_EQ(hwndFrame, 0);
    }
}

// The first run leaves the settings file that keeps the box away in the second. The globals are
// not reset in between, so this also shows that one process can start the program twice.
TEST_F(Startup, SecondRunShowsNoAboutBox) {
    answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k"));
    exit_by_menu(answers);
    EXPECT_EQ(run(""), 0);
    answers
        .then([](TestUser& u) {
            // A null title matches a dialog with any caption, so no box at all may be up here.
            EXPECT_EQ(FindWindow("#32770", nullptr), 0);
            u.queue_press('F', MOD_ALT);
        })
        .type("x");
    EXPECT_EQ(run(""), 0);
}

// Counts are taken before, during and after the run. The middle check matters: without it, a
// program that never made the objects would pass as well.
TEST_F(Startup, ReleasesEverythingItMade) {
    unsigned blocks = live_global_blocks();
    unsigned objects = zirt::platform::live_gdi_objects();
    answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k")).then([&](TestUser& u) {
        EXPECT_EQ(live_global_blocks(), blocks + 5);                 // the program-wide buffers
        EXPECT_EQ(zirt::platform::live_gdi_objects(), objects + 3);  // two brushes, the font
        EXPECT_NE(redBrush, 0);
        EXPECT_EQ(zirt::platform::brush_color(redBrush), RGB(255, 0, 0));
        EXPECT_EQ(zirt::platform::brush_color(greenBrush), RGB(0, 255, 0));
        u.queue_press('F', MOD_ALT);
    });
    answers.type("x");
    // A host without a port posts no Open command, so no dialog stands between the About box and
    // the menu keys.
    EXPECT_EQ(run("mud.example.org"), 0);
    EXPECT_EQ(live_global_blocks(), blocks);
    EXPECT_EQ(zirt::platform::live_gdi_objects(), objects);
    EXPECT_EQ(redBrush, 0);
    EXPECT_EQ(sendFont, 0);
    EXPECT_EQ(localAddress, 0u);
    EXPECT_EQ(requestAddress, nullptr);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);  // the program's start-up was cleaned up
}

// Each of the five buffers in turn cannot be had.
TEST_F(Startup, MemoryFailureShowsItsBoxAndLeavesNothingBehind) {
    unsigned blocks = live_global_blocks();
    // The later passes test the clean-up of a partial start: with nth at 3, two buffers have been
    // obtained and must be given back.
    for (unsigned nth = 1; nth <= 5; ++nth) {
        SCOPED_TRACE(nth);
        zirt::platform::fail_nth_global_alloc(nth);
        answers.then(acknowledge_box("Init", "Insufficient memory"));
        EXPECT_EQ(run("mud.example.org 4000"), 0);
        // Shows that the box did come up, and that no unplayed step is carried into the next pass.
        EXPECT_EQ(answers.steps_left(), 0u);
        EXPECT_EQ(live_global_blocks(), blocks);
        EXPECT_EQ(FindWindow("ZIRT", "ZIRT"), 0);
        EXPECT_FALSE(std::filesystem::exists(settings_folder() + "/ZIRT.INI"));
    }
}

// Gives each message its default handling, so windows of the classes registered with it show none
// of the program's own behaviour.
LRESULT plain_window(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A class of that name is already there, so the second registration fails.
TEST_F(Startup, ClassFailureShowsItsBox) {
    WNDCLASS taken{};
    taken.lpfnWndProc = &plain_window;
    taken.hInstance = program_instance();
    taken.lpszClassName = "ZIRT_SESSION";
    // Asserted, because if the name were still free the run would start normally and the queued
    // step would wait for a box that never comes.
    ASSERT_NE(RegisterClass(&taken), 0);
    unsigned blocks = live_global_blocks();
    answers.then(acknowledge_box("Init", "Class error"));
    EXPECT_EQ(run("mud.example.org 4000"), 0);
    EXPECT_EQ(live_global_blocks(), blocks);
    EXPECT_EQ(hInstance, 0);
    EXPECT_FALSE(std::filesystem::exists(settings_folder() + "/ZIRT.INI"));
}

TEST_F(Startup, PreviousInstanceBringsTheRunningFrameForwardAndDoesNothingElse) {
    WNDCLASS frameClass{};
    frameClass.lpfnWndProc = &plain_window;
    frameClass.hInstance = program_instance();
    frameClass.lpszClassName = "ZIRT";
    ASSERT_NE(RegisterClass(&frameClass), 0);
    // Both windows share the class and differ only in title. The second is created last and is
    // therefore active, so the frame can end up active only if the run finds it and brings it
    // forward.
    HWND running = CreateWindow("ZIRT", "ZIRT", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0,
                                0, program_instance(), nullptr);
    HWND other = CreateWindow("ZIRT", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0,
                              0, program_instance(), nullptr);
    ASSERT_EQ(GetActiveWindow(), other);
    unsigned blocks = live_global_blocks();
    std::string text = "mud.example.org 4000";
    // The nonzero second argument reports a previous instance. No steps are queued, so the call
    // has to return without showing a box or entering the main loop.
    EXPECT_EQ(zirt_main(program_instance(), program_instance(), text.data(), SW_SHOWNORMAL), 0);
    EXPECT_EQ(GetActiveWindow(), running);
    EXPECT_EQ(live_global_blocks(), blocks);
    EXPECT_EQ(autoOpen, 0);
}

// The Open command is posted once the frame is up when the command line gave connection values.
TEST_F(Startup, CommandLineWithConnectionValuesPostsTheOpenCommand) {
    // A host with a port is enough and a host alone is not, while -c=Hero is enough without any
    // host. With -d even a host and port post nothing.
    struct Case {
        const char* line;
        bool posted;
    } cases[] = {
        {"mud.example.org 4000", true},  {"mud.example.org", false},         {"-c=Hero", true},
        {"-x=1 mud.example.org", false}, {"-d mud.example.org 4000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The passes share one fixture and SetUp ran only once, so a flag set by an earlier line
        // has to be cleared here.
        autoOpen = 0;
        // Queued only when the box will really appear; otherwise the step would be played later,
        // against whatever is on the screen then.
        if (!std::filesystem::exists(settings_folder() + "/ZIRT.INI")) {
            answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k"));
        }
        std::string text = c.line;
        // Start-up is called on its own so that the message queue can be examined before the main
        // loop empties it.
        ASSERT_TRUE(start_program(program_instance(), 0, text.data()));
        MSG msg{};
        // PM_NOREMOVE leaves the message in the queue, so run_main_loop still receives it and
        // opens the dialog that the step below cancels.
        bool posted = PeekMessage(&msg, hwndFrame, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) != 0;
        EXPECT_EQ(posted, c.posted);
        if (posted) {
            EXPECT_EQ(msg.wParam, 101);
            EXPECT_EQ(msg.lParam, 0);
            // The Open dialog comes up filled from the command line; the person cancels it.
            answers.then([](TestUser& person) {
                EXPECT_NE(person.screen().find("Character name:"), std::string::npos);
                person.queue_press(VK_ESCAPE);
            });
        }
        // Queued after the Escape step, since the dialog has to be gone before the frame's menu
        // can be reached.
        exit_by_menu(answers);
        EXPECT_EQ(run_main_loop(), 0);
        end_program();
    }
}

TEST_F(Startup, ParsedCommandLineReachesTheCallerWithThePasswordMasked) {
    // Static, because the callback below captures nothing and could not reach a local variable. It
    // is cleared since its value outlives a single run of the test.
    static std::string seen;
    seen.clear();
    // Host and port make the Open dialog come up after the About box; Escape closes it so that the
    // menu can be used.
    answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k")).press(VK_ESCAPE);
    exit_by_menu(answers);
    std::string text = "mud.example.org 4000 -p=secret";
    EXPECT_EQ(zirt_main(program_instance(), 0, text.data(), SW_SHOWNORMAL,
                        [](LPCSTR line) { seen = line; }),
              0);
    // The six letters of the password become six asterisks, and the rest of the line is unchanged.
    EXPECT_EQ(seen, "mud.example.org 4000 -p=******");
}

// Ctrl+F4 closes the active session window through the MDI accelerators; with Shift held too the
// key goes to the window untranslated, as every Shift+F1 to F12 does.
TEST_F(Startup, ShiftedFunctionKeysPassTheMdiAcceleratorsBy) {
    answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k"));
    std::string text = "-D";  // the session needs no host
    ASSERT_TRUE(start_program(program_instance(), 0, text.data()));
    MDICREATESTRUCT create{"ZIRT_SESSION", "Hero", hInstance, 0, 0, 300, 200, 0, 0};
    // Sent straight to the MDI client, which returns the new child's handle. This works only after
    // start_program, which creates the client window and registers the session class.
    auto session = static_cast<HWND>(
        SendMessage(hwndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    ASSERT_NE(session, 0);
    // What a key did is checked in the step after it, because a queued key is handled only once
    // its own step has returned.
    answers.press(VK_F4, MOD_CTRL | MOD_SHIFT)
        .then([&](TestUser& u) {
            EXPECT_TRUE(IsWindow(session));
            u.queue_press(VK_F4, MOD_CTRL);
        })
        .then([&](TestUser& u) {
            EXPECT_FALSE(IsWindow(session));
            u.queue_press('F', MOD_ALT);
        })
        .type("x");
    EXPECT_EQ(run_main_loop(), 0);
    end_program();
}

// SIGTERM, SIGHUP and SIGINT end the program on the way WM_QUIT takes, whatever loop runs: the
// settings are saved, the program-wide log is closed with all that was written to it, and the exit
// code tells the signal. The windows are left to the end of the process, as on WM_QUIT.
TEST_F(Startup, AnEndSignalEndsTheProgramInOrder) {
    const struct {
        const char* when;
        int number;
        bool aboutBoxUp;
    } cases[] = {
        {"SIGTERM while the About box is up", SIGTERM, true},
        {"SIGHUP in the main loop", SIGHUP, false},
        {"SIGINT in the main loop", SIGINT, false},
    };
    // Static so that the step below can read it without a capture; it is set anew in each pass
    // before the step is played.
    static int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        zirt::platform::reset_window_system();  // what the process's end would have taken
        std::filesystem::remove_all(settings_folder());
        zirt::platform::clear_profile_cache();
        reset_program_values();
        number = c.number;
        auto logThenSignal = [](TestUser& u) {
            globalLogFile = _lcreat("game.log", ATTR_NORMAL);  // as the Log command leaves it
            const std::string line(99, 'x');
            // Each write is 99 letters and a newline, 100 bytes, so 140 of them make the 14000
            // bytes expected in the file at the end.
            for (int i = 0; i < 140; ++i) {
                _lwrite(globalLogFile, (line + "\n").data(), 100);
            }
            raise(number);
            // Shift alone neither closes a box nor picks a command, so the program's end can come
            // only from the signal.
            u.queue_press(VK_SHIFT);
        };
        if (c.aboutBoxUp) {
            // The box is not acknowledged here, so the signal arrives inside its modal loop and
            // has to end that loop as well as the program.
            answers.then(logThenSignal);
        } else {
            answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k")).then(logThenSignal);
        }
        // With the usual numbers this gives 143 for SIGTERM, 129 for SIGHUP and 130 for SIGINT.
        EXPECT_EQ(run(""), 128 + c.number);
        EXPECT_EQ(answers.steps_left(), 0u);
        EXPECT_EQ(zirt::platform::loop_end_signal(), c.number);
        EXPECT_TRUE(has_key(settings_file(), "maximize=")) << settings_file();
        EXPECT_EQ(globalLogFile, 0);
        EXPECT_EQ(read_file("game.log").size(), 14000u);
    }
}

}  // namespace
}  // namespace zirt::testing
