// Every global memory allocation of start-up, of a session's creation and of its script's loading
// fails in turn: the person sees the one box the failure calls for (or none where the text that
// could not be had is only dropped), nothing stays allocated, and the program goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "faults/fault_support.h"
#include "platform/api.h"
#include "platform/kernel/dos_files.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/instances.h"
#include "platform/user/painting.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/program_windows.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"
#include "support/fresh_state.h"
#include "support/session_harness.h"

namespace zirt::testing {
namespace {

using zirt::platform::live_global_blocks;
using zirt::platform::live_proc_instances;
using zirt::platform::open_dos_files;

// Each section, a value with a capacity, a pattern that is a function call, and an init label
// whose commands make blocks of their own (line copies, a variable's value, an armed trigger).
constexpr const char* SCRIPT = R"([Variables]
hp=,16
name=,32
[Triggers]
hungry="are hungry",0
low=hp
[Aliases]
k=kill
[Scripts]
init=set hp 10; trigger hungry eat; note ready
eat=say eat
kill=say "kill " ALIAS_ARGS
)";

struct Counts {
    unsigned blocks = live_global_blocks();
    unsigned instances = live_proc_instances();
    unsigned files = open_dos_files();
    unsigned objects = zirt::platform::live_gdi_objects();
};

void expect_back_to(const Counts& before) {
    EXPECT_EQ(live_global_blocks(), before.blocks);
    EXPECT_EQ(live_proc_instances(), before.instances);
    EXPECT_EQ(open_dos_files(), before.files);
    EXPECT_EQ(zirt::platform::live_gdi_objects(), before.objects);
}

void expect_one_box(const std::vector<SeenBox>& boxes, const std::string& caption,
                    const std::string& text) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, caption);
    EXPECT_NE(boxes[0].screen.find(text), std::string::npos) << boxes[0].screen;
}

void end_started_program() {
    DestroyWindow(hwndFrame);
    MSG msg{};
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT) {
            DispatchMessage(&msg);
        }
    }
    end_program();
}

TEST(AllocationFaults, StartUpShowsItsBoxOnceAndLeavesNothingBehind) {
    { ProgramWindows first; }  // the settings file then knows this machine: no About box
    const std::string settings = settings_file();
    unsigned failures = fail_each_allocation([&](unsigned nth) {
        reset_program_values();
        TestUser user;
        BoxReader boxes(user);
        Counts before;
        std::string line = "-c=Hero -p=secret mud.example.org";
        zirt::platform::fail_nth_global_alloc(nth);
        bool started = start_program(zirt::platform::program_instance(), 0, line.data());
        bool failed = injected_failure_happened();
        std::vector<SeenBox> seen = boxes.take();
        if (started) {
            EXPECT_TRUE(seen.empty());
            end_started_program();
        } else {
            EXPECT_TRUE(failed);
            expect_one_box(seen, "Init", "Insufficient memory");
            EXPECT_EQ(FindWindow("ZIRT", "ZIRT"), 0);
            EXPECT_EQ(settings_file(), settings);
        }
        expect_back_to(before);
        EXPECT_EQ(hInstance, 0);
        return failed;
    });
    EXPECT_GE(failures, 5u);  // at least the five program-wide buffers
}

// Debug mode: creation, then the script's loading by the same call.
TEST(AllocationFaults, SessionCreationWithItsScriptWarnsOnceAndTheProgramGoesOn) {
    ProgramWindows program;
    BoxReader boxes(program.user());
    unsigned failures = fail_each_allocation([&](unsigned nth) {
        Counts before;
        zirt::platform::fail_nth_global_alloc(nth);
        HWND window = program.open_session("Ghost", SCRIPT);
        bool failed = injected_failure_happened();
        program.run();
        std::vector<SeenBox> seen = boxes.take();
        window = session_window_titled("Ghost");
        if (window != 0) {
            EXPECT_TRUE(seen.empty());  // what failed was text that is only dropped
            SendMessage(hwndMDIClient, WM_MDIDESTROY, window, 0);
            program.run();
        } else if (nth == 1) {
            EXPECT_TRUE(seen.empty());  // no record: the window goes without a word
        } else {
            expect_one_box(seen, "Ghost", "Insufficient memory");
        }
        EXPECT_EQ(GetWindow(hwndMDIClient, GW_CHILD), 0);
        expect_back_to(before);
        return failed;
    });
    EXPECT_GE(failures, 15u);
    HWND hero = program.open_session("Hero", SCRIPT);
    ASSERT_NE(hero, 0);
    EXPECT_NE(ProgramWindows::output(hero).find("Hero!> ready"), std::string::npos);
}

// Connected to a loopback host: the script is loaded once the connect has ended.
TEST(AllocationFaults, ConnectedSessionsScriptLoadingWarnsOnceAndReleasesWhatItBuilt) {
    write_file("hero.zrt", SCRIPT);
    unsigned failures = fail_each_allocation([&](unsigned nth) {
        SessionHarness harness("Hero", "pw");
        MdiClientStandIn mdiClient;
        std::strcpy(requestScript, "hero.zrt");
        BoxReader boxes(harness.user());
        Counts before;
        zirt::platform::fail_nth_global_alloc(nth);
        bool opened = harness.open();
        bool failed = injected_failure_happened();
        harness.run();
        std::vector<SeenBox> seen = boxes.take();
        if (opened && IsWindow(harness.window())) {
            EXPECT_TRUE(seen.empty());
            EXPECT_NE(harness.session()->socket, -1);
            if (!failed) {
                EXPECT_NE(harness.output_text().find("Hero!> ready"), std::string::npos);
            }
            DestroyWindow(harness.window());
        } else if (nth > 1) {
            expect_one_box(seen, "Hero", "Insufficient memory");
        }
        expect_back_to(before);
        return failed;
    });
    EXPECT_GE(failures, 15u);
}

}  // namespace
}  // namespace zirt::testing
