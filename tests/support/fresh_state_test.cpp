/*
 * Checks the isolation between tests with an ordered pair: the first leaves a file, a moved clock
 * and an armed allocation failure, and the second looks for traces of them. The name of the first
 * test's directory passes between them in a global.
 */
#include "support/fresh_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel/global_memory.h"
#include "platform/kernel/tick_clock.h"

namespace {

std::string previous_directory;

// The two tests run in order in one process: the second must not see what the first left behind.
TEST(FreshState, FirstTestLeavesThingsBehind) {
    previous_directory = zirt::testing::test_directory();
    EXPECT_EQ(std::filesystem::current_path().string(), previous_directory);
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), previous_directory + "/config");
    zirt::testing::write_file("left-behind.txt", "x");
    zirt::platform::advance_manual_clock(5000);
    zirt::platform::fail_nth_global_alloc(1);
}

TEST(FreshState, SecondTestStartsClean) {
    EXPECT_NE(zirt::testing::test_directory(), previous_directory);
    // The name is empty when a filter runs this test alone; there is then no old directory to look
    // for.
    if (!previous_directory.empty()) {
        EXPECT_FALSE(std::filesystem::exists(previous_directory));
    }
    EXPECT_FALSE(std::filesystem::exists("left-behind.txt"));
    EXPECT_EQ(GetTickCount(), zirt::testing::TEST_CLOCK_START);
    // This would return 0 if the failure armed for the next allocation had survived the first
    // test.
    HGLOBAL block = GlobalAlloc(GHND, 4);
    EXPECT_NE(block, 0);
    GlobalFree(block);
}

}  // namespace
