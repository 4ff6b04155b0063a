/*
 * Checks that the program's instance handle is non-zero yet refused by the global memory calls,
 * and that MakeProcInstance gives a callable pointer which live_proc_instances() counts until
 * FreeProcInstance releases it.
 */
#include "platform/kernel/instances.h"

#include <gtest/gtest.h>

#include "platform/kernel/global_memory.h"

namespace {

using zirt::platform::live_proc_instances;
using zirt::platform::program_instance;

using Callback = int (*)(int);
int twice(int value) {
    return 2 * value;
}

TEST(Instances, ProgramInstanceIsNeverAGlobalBlock) {
    HINSTANCE instance = program_instance();
    EXPECT_NE(instance, 0);
    EXPECT_EQ(GlobalSize(instance), 0u);
    EXPECT_EQ(GlobalLock(instance), nullptr);
}

TEST(Instances, ProcInstanceCallsTheProcedureAndIsCountedUntilFreed) {
    // The count is compared with this starting value, so instances made earlier in the process do
    // not matter.
    unsigned before = live_proc_instances();
    Callback instance = MakeProcInstance(&twice, program_instance());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance(21), 42);
    Callback second = MakeProcInstance(&twice, program_instance());
    EXPECT_EQ(live_proc_instances(), before + 2);
    FreeProcInstance(instance);
    FreeProcInstance(second);
    EXPECT_EQ(live_proc_instances(), before);
    FreeProcInstance(second);  // a second free is harmless
    EXPECT_EQ(live_proc_instances(), before);
}

TEST(Instances, NoInstanceWithoutAProcedureOrAModule) {
    EXPECT_EQ(MakeProcInstance(static_cast<Callback>(nullptr), program_instance()), nullptr);
    EXPECT_EQ(MakeProcInstance(&twice, HINSTANCE{0}), nullptr);
    HGLOBAL block = GlobalAlloc(GHND, 16);
    // A live block is a non-zero handle but not a module, so a check for zero alone would let it
    // through.
    EXPECT_EQ(MakeProcInstance(&twice, block), nullptr);
    GlobalFree(block);
}

}  // namespace
