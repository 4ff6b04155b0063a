/*
 * Checks that each MessageBeep call reaches the backend as one beep with its own type, in call
 * order, and that a new TestUser starts with none.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/user/message_box.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

TEST(MessageBeep, RingsTheBackendsBellOncePerCallWithItsType) {
    TestUser user;
    EXPECT_EQ(user.backend().beeps(), 0);

    MessageBeep(0xFFFF);
    MessageBeep(0xFFFF);
    MessageBeep(MB_ICONHAND);

    EXPECT_EQ(user.backend().beeps(), 3);
    EXPECT_THAT(user.backend().beep_types(), ::testing::ElementsAre(0xFFFFu, 0xFFFFu, 16u));
}

}  // namespace
}  // namespace zirt::testing
