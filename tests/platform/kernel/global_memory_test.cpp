/*
 * Checks the global memory calls of 16-bit Windows: allocating, locking, sizing and freeing blocks
 * through handles. A handle is not an address; GlobalLock turns it into one and counts the locks.
 * Two helpers serve the tests, one that makes a chosen allocation fail and one that counts live
 * blocks to show that nothing is left over.
 */
#include "platform/kernel/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using zirt::platform::fail_nth_global_alloc;
using zirt::platform::live_global_blocks;

TEST(GlobalMemory, ZeroInitBlockIsZeroedAndKeepsItsAddress) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64768);
    ASSERT_NE(block, 0);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    for (DWORD i = 0; i < 64768; ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    // A second lock gives the same address, so pointers from the first one stay good.
    EXPECT_EQ(GlobalLock(block), bytes);
    EXPECT_EQ(GlobalSize(block), 64768u);
    EXPECT_EQ(GlobalFree(block), 0);
}

TEST(GlobalMemory, BlockWithoutZeroInitIsNotZeroed) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    // Memory left as it came could be zero by chance, so this check needs new blocks to be filled
    // with something else when zeroing was not asked for.
    EXPECT_NE(bytes[0], 0);
    GlobalFree(block);
}

TEST(GlobalMemory, AcceptsTheFlagsTheProgramPasses) {
    HGLOBAL block =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE | GMEM_NOT_BANKED, 64768);
    EXPECT_NE(block, 0);
    GlobalFree(block);
}

// The largest size is still allowed and one more is refused. The widened -32768 becomes 0xFFFF8000
// as an unsigned size, far above the limit.
TEST(GlobalMemory, RefusesEmptyAndOversizedBlocks) {
    EXPECT_EQ(GlobalAlloc(GHND, 0), 0);
    EXPECT_EQ(GlobalAlloc(GHND, GLOBAL_MAX_BLOCK + 1), 0);
    // A 16-bit size of 32767 + 1 that went negative and was widened.
    EXPECT_EQ(
        GlobalAlloc(GHND, static_cast<DWORD>(static_cast<LONG>(static_cast<int16_t>(-32768)))), 0);
    HGLOBAL largest = GlobalAlloc(GHND, GLOBAL_MAX_BLOCK);
    EXPECT_NE(largest, 0);
    GlobalFree(largest);
}

TEST(GlobalMemory, LockCountAnswersUnlock) {
    HGLOBAL block = GlobalAlloc(GHND, 8);
    GlobalLock(block);
    GlobalLock(block);
    // Two locks were taken, so the first unlock answers TRUE for still locked and the second
    // FALSE. One more than was locked stays FALSE.
    EXPECT_EQ(GlobalUnlock(block), TRUE);
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    GlobalFree(block);
}

TEST(GlobalMemory, BadHandlesAreRefusedEverywhere) {
    HGLOBAL block = GlobalAlloc(GHND, 8);
    ASSERT_EQ(GlobalFree(block), 0);
    // Among the plain wrong values, block is a handle that was good until it was freed.
    for (HGLOBAL bad : {HGLOBAL{0}, block, HGLOBAL{0xBFFF}, HGLOBAL{0xC001}, HGLOBAL{0xFFFF}}) {
        EXPECT_EQ(GlobalLock(bad), nullptr) << bad;
        EXPECT_EQ(GlobalUnlock(bad), FALSE) << bad;
        EXPECT_EQ(GlobalSize(bad), 0u) << bad;
        // GlobalFree returns 0 on success and the handle itself on failure.
        EXPECT_EQ(GlobalFree(bad), bad) << bad;
    }
}

TEST(GlobalMemory, FreedHandleIsNotReissuedAtOnce) {
    HGLOBAL first = GlobalAlloc(GHND, 8);
    GlobalFree(first);
    std::set<HGLOBAL> issued;
    for (int i = 0; i < 100; ++i) {
        issued.insert(GlobalAlloc(GHND, 8));
    }
    // Keeping a freed number out of use for a while lets a stale handle fail instead of reaching
    // someone else's block.
    EXPECT_EQ(issued.count(first), 0u);
    for (HGLOBAL handle : issued) {
        GlobalFree(handle);
    }
}

TEST(GlobalMemory, InjectedFailureHitsExactlyTheNthAllocation) {
    unsigned before = live_global_blocks();
    // Counting starts with the next allocation: a and b succeed, c fails and d succeeds again, so
    // the failure happens once. The failed call adds no live block, which leaves three.
    fail_nth_global_alloc(3);
    HGLOBAL a = GlobalAlloc(GHND, 8);
    HGLOBAL b = GlobalAlloc(GHND, 8);
    HGLOBAL c = GlobalAlloc(GHND, 8);
    HGLOBAL d = GlobalAlloc(GHND, 8);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_EQ(c, 0);
    EXPECT_NE(d, 0);
    EXPECT_EQ(live_global_blocks(), before + 3);
    for (HGLOBAL handle : {a, b, d}) {
        GlobalFree(handle);
    }
    EXPECT_EQ(live_global_blocks(), before);
}

TEST(GlobalMemory, CancelledInjectionLetsAllocationsThrough) {
    fail_nth_global_alloc(1);
    // 0 cancels the failure set just before, which would have hit the very next allocation.
    fail_nth_global_alloc(0);
    HGLOBAL block = GlobalAlloc(GHND, 8);
    EXPECT_NE(block, 0);
    GlobalFree(block);
}

}  // namespace
