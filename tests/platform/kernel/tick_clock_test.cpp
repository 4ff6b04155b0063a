/*
 * Checks the tick count on both of its sources: the manual test clock, which stands still until a
 * test advances it, and the system clock, which a test has to select with use_system_clock.
 */
#include "platform/kernel/tick_clock.h"

#include <gtest/gtest.h>

#include "support/fresh_state.h"
#include "support/test_clock.h"

namespace {

using zirt::testing::TEST_CLOCK_START;

TEST(TickClock, TestClockStartsFreshAndMovesOnlyWhenAdvanced) {
    EXPECT_TRUE(zirt::platform::manual_clock_in_use());
    EXPECT_EQ(GetTickCount(), TEST_CLOCK_START);
    EXPECT_EQ(GetTickCount(), TEST_CLOCK_START);
    zirt::testing::advance_clock(250);
    EXPECT_EQ(GetTickCount(), TEST_CLOCK_START + 250);
}

TEST(TickClock, CoarseClockIsTheTestClockOrTheSystemClockALittleBehind) {
    zirt::testing::advance_clock(7);
    EXPECT_EQ(zirt::platform::coarse_tick_count(), TEST_CLOCK_START + 7);
    zirt::platform::use_system_clock();
    DWORD coarse = zirt::platform::coarse_tick_count();
    DWORD precise = GetTickCount();
    // Unsigned subtraction stays right across a wrap: coarse 0xFFFFFFFE and precise 3 differ by 5.
    // A coarse clock running ahead would give a huge difference and fail.
    EXPECT_LE(static_cast<DWORD>(precise - coarse), 50u) << "one scheduler tick at most";
}

TEST(TickClock, WrapsAtThirtyTwoBits) {
    zirt::testing::set_clock(0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
    zirt::testing::advance_clock(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
}

TEST(TickClock, SystemClockMovesForward) {
    zirt::platform::use_system_clock();
    DWORD first = GetTickCount();
    DWORD later = first;
    // Spin without sleeping until the millisecond changes; bounded by a generous iteration count.
    for (long i = 0; i < 500000000L && later == first; ++i) {
        later = GetTickCount();
    }
    EXPECT_LT(static_cast<DWORD>(later - first), 1000u);
    EXPECT_NE(later, first);
}

}  // namespace
