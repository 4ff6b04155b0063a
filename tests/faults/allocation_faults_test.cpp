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
#include "support/test_clock.h"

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
init=set hp 10; trigger hungry eat; wait low 1 eat late; note ready
eat=say eat
late=note late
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

class AllocationFaults : public ::testing::TestWithParam<Allocation> {};

TEST_P(AllocationFaults, StartUpShowsItsBoxOnceAndLeavesNothingBehind) {
    { ProgramWindows first; }  // the settings file then knows this machine: no About box
    const std::string settings = settings_file();
    unsigned failures = fail_each_allocation([&](unsigned nth) {
        reset_program_values();
        TestUser user;
        BoxReader boxes(user);
        Counts before;
        std::string line = "-c=Hero -p=secret mud.example.org";
        inject_failure(GetParam(), nth);
        bool started = start_program(zirt::platform::program_instance(), 0, line.data());
        bool failed = injected_failure_happened(GetParam());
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
    // At least the five program-wide buffers; start-up makes no procedure instance.
    EXPECT_GE(failures, GetParam() == Allocation::globalMemory ? 5u : 0u);
}

// Debug mode: creation, then the script's loading by the same call.
TEST_P(AllocationFaults, SessionCreationWithItsScriptWarnsOnceAndTheProgramGoesOn) {
    ProgramWindows program;
    BoxReader boxes(program.user());
    unsigned failures = fail_each_allocation([&](unsigned nth) {
        Counts before;
        inject_failure(GetParam(), nth);
        HWND window = program.open_session("Ghost", SCRIPT);
        bool failed = injected_failure_happened(GetParam());
        program.run();
        std::vector<SeenBox> seen = boxes.take();
        window = session_window_titled("Ghost");
        if (window != 0) {
            EXPECT_TRUE(seen.empty());  // what failed was text that is only dropped
            // and the session works: it sends what is typed, and its time-outs run out
            program.user().type("hello");
            program.user().press(VK_RETURN);
            advance_clock(1500);
            program.run();
            std::string shown = ProgramWindows::output(window);
            EXPECT_NE(shown.find("Ghost>> hello"), std::string::npos) << shown;
            // (a block that failed may have been init's line copy: that line is then not run)
            if (!failed || GetParam() == Allocation::procInstance) {
                EXPECT_NE(shown.find("Ghost!> late"), std::string::npos) << shown;
            }
            SendMessage(hwndMDIClient, WM_MDIDESTROY, window, 0);
            program.run();
        } else if (nth == 1 && GetParam() == Allocation::globalMemory) {
            EXPECT_TRUE(seen.empty());  // no record: the window goes without a word
        } else {
            expect_one_box(seen, "Ghost", "Insufficient memory");
        }
        EXPECT_EQ(GetWindow(hwndMDIClient, GW_CHILD), 0);
        expect_back_to(before);
        return failed;
    });
    EXPECT_GE(failures, GetParam() == Allocation::globalMemory ? 15u : 3u);  // panes, time-outs
    HWND hero = program.open_session("Hero", SCRIPT);
    ASSERT_NE(hero, 0);
    EXPECT_NE(ProgramWindows::output(hero).find("Hero!> ready"), std::string::npos);
}

// Connected to a loopback host: the script is loaded once the connect has ended.
TEST_P(AllocationFaults, ConnectedSessionsScriptLoadingWarnsOnceAndReleasesWhatItBuilt) {
    write_file("hero.zrt", SCRIPT);
    unsigned failures = fail_each_allocation([&](unsigned nth) {
        SessionHarness harness("Hero", "pw");
        MdiClientStandIn mdiClient;
        std::strcpy(requestScript, "hero.zrt");
        BoxReader boxes(harness.user());
        Counts before;
        inject_failure(GetParam(), nth);
        bool opened = harness.open();
        bool failed = injected_failure_happened(GetParam());
        harness.run();
        std::vector<SeenBox> seen = boxes.take();
        if (opened && IsWindow(harness.window())) {
            EXPECT_TRUE(seen.empty());
            EXPECT_NE(harness.session()->socket, -1);
            if (!failed) {
                EXPECT_NE(harness.output_text().find("Hero!> ready"), std::string::npos);
            }
            DestroyWindow(harness.window());
        } else if (nth > 1 || GetParam() == Allocation::procInstance) {
            expect_one_box(seen, "Hero", "Insufficient memory");
        }
        expect_back_to(before);
        return failed;
    });
    EXPECT_GE(failures, GetParam() == Allocation::globalMemory ? 15u : 3u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AllocationFaults,
                         ::testing::Values(Allocation::globalMemory, Allocation::procInstance),
                         [](const auto& param) {
                             return std::string(param.param == Allocation::globalMemory
                                                    ? "GlobalMemory"
                                                    : "ProcInstances");
                         });

}  // namespace
}  // namespace zirt::testing
