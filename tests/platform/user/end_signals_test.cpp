// SIGHUP, SIGTERM and SIGINT end the message loop in order while the program asks for that.
#include "platform/user/end_signals.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/kernel/process_signals.h"
#include "platform/user/message_queue.h"

namespace {

bool same_action(const struct sigaction& a, const struct sigaction& b) {
    return a.sa_handler == b.sa_handler;
}

// The signal comes while a message waits: the loop takes that one first, then ends with the
// signal's exit code. Afterwards the signal's handling is what it was before.
TEST(EndSignals, TheFirstEndSignalEndsTheLoopAsWmQuit) {
    for (const int number : {SIGHUP, SIGTERM, SIGINT}) {
        struct sigaction before {};
        sigaction(number, nullptr, &before);
        ASSERT_TRUE(zirt::platform::end_loop_on_signals());
        EXPECT_EQ(zirt::platform::loop_end_signal(), 0);
        PostMessage(0, WM_USER, 7, 0);
        raise(number);
        MSG msg{};
        EXPECT_TRUE(GetMessage(&msg, 0, 0, 0));
        EXPECT_EQ(msg.message, WM_USER);
        EXPECT_FALSE(GetMessage(&msg, 0, 0, 0)) << strsignal(number);
        EXPECT_EQ(msg.message, WM_QUIT);
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(128 + number));
        EXPECT_EQ(zirt::platform::loop_end_signal(), number);
        zirt::platform::stop_ending_loop_on_signals();
        EXPECT_EQ(zirt::platform::loop_end_signal(), number);
        struct sigaction after {};
        sigaction(number, nullptr, &after);
        EXPECT_TRUE(same_action(before, after)) << strsignal(number);
    }
}

// A terminal that goes away may say so twice (its hang-up signal, and the program's own SIGHUP when
// it finds the terminal gone): the second hang-up leaves the orderly end to go on.
TEST(EndSignals, ASecondHangUpDuringAHangUpsEndChangesNothing) {
    ASSERT_TRUE(zirt::platform::end_loop_on_signals());
    raise(SIGHUP);
    raise(SIGHUP);
    MSG msg{};
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(128 + SIGHUP));
    zirt::platform::stop_ending_loop_on_signals();
}

}  // namespace
