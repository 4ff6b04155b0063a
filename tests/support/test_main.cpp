/*
 * Runs the tests with begin_fresh_state before and end_fresh_state after each one, through a gtest
 * listener.
 */
#include <gtest/gtest.h>

#include "support/fresh_state.h"

namespace {

class FreshStateListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { zirt::testing::begin_fresh_state(); }
    void OnTestEnd(const ::testing::TestInfo&) override { zirt::testing::end_fresh_state(); }
};

}  // namespace

// gtest owns the appended listener and deletes it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStateListener);
    return RUN_ALL_TESTS();
}
