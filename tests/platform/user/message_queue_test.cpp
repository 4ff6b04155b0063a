/*
 * Checks the order in which the message queue hands out work: posted messages come before input
 * and before due timers, and sent messages bypass the queue. Each test starts from one visible
 * recorder window and feeds events in through the posting calls, the headless backend or the
 * advanced clock. It then takes them out with PeekMessage or GetMessage, or lets run_until_idle
 * dispatch them, and compares the MSG or the recorder's log. Log checks depend on mark, which has
 * to be read just before the step under test.
 */
#include <gtest/gtest.h>

#include "platform/shellapi/shellapi.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/timers.h"
#include "platform/user/windows.h"
#include "support/test_clock.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

class MessageQueue : public ::testing::Test {
  protected:
    // The class must exist before make_recorder, and registering it also empties the log. mark is
    // read once the queue is idle, so log_since(mark) leaves out what creating the window
    // recorded.
    void SetUp() override {
        register_recorder_class();
        window = make_recorder("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
        user.run_until_idle();
        mark = message_log().size();
    }
    TestUser user;
    HWND window = 0;
    size_t mark = 0;
};

TEST_F(MessageQueue, PostedMessagesComeInOrderAndPeekCanLeaveThem) {
    PostMessage(window, WM_USER + 1, 1, 10);
    PostMessage(window, WM_USER + 2, 2, 20);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    // The filter takes the second message from behind the first, which stays queued for the next
    // peek.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 20);
    ASSERT_TRUE(PeekMessage(&msg, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 1);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, SendIsADirectReentrantCall) {
    static int depth = 0;
    static int deepest = 0;
    // RecorderHook is a plain function pointer, so the hook cannot capture and its counters are
    // static. They are reset here because they would outlive a repeated run.
    depth = deepest = 0;
    set_recorder_hook(window, [](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message != WM_USER + 1) {
            return false;
        }
        ++depth;
        deepest = std::max(deepest, depth);
        *result = wParam == 0 ? 100 : SendMessage(hwnd, WM_USER + 1, wParam - 1, 0) + 1;
        --depth;
        return true;
    });
    // wParam counts down 3, 2, 1, 0: the innermost call answers 100 and the three around it add 1
    // each. Four calls are then open at once.
    EXPECT_EQ(SendMessage(window, WM_USER + 1, 3, 0), 103);
    EXPECT_EQ(deepest, 4);
}

TEST_F(MessageQueue, QuitStaysUntilRemovedAndEndsGetMessage) {
    PostMessage(window, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    MSG msg{};
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 1);
    // Looking with PM_NOREMOVE leaves WM_QUIT in place, so the GetMessage below still meets it,
    // returns false and hands over the exit code 3 in wParam.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.wParam, 3);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageQueue, InputWaitsBehindPostedMessagesAndGoesToTheFocusOfThatMoment) {
    HWND other = make_recorder("other", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, window, 1);
    SetFocus(window);
    // A posted message moves the focus before the key is taken: the key must follow the focus.
    set_recorder_hook(window, [](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_USER + 1) {
            SetFocus(GetDlgItem(hwnd, 1));
        }
        return false;
    });
    PostMessage(window, WM_USER + 1, 0, 0);
    user.backend().push_key({'A', false, 0, "a"});
    // Read again here so that creating the child and the first SetFocus stay out of the
    // comparison.
    mark = message_log().size();
    user.run_until_idle();
    // USER1 comes first because the recorder logs a message before it calls the hook. The single
    // pushed key then gives KEYDOWN, CHAR and KEYUP, all to the window focused by the hook.
    EXPECT_EQ(log_since(mark),
              "w:USER1 w:KILLFOCUS other:SETFOCUS other:KEYDOWN other:CHAR other:KEYUP");
    EXPECT_EQ(GetFocus(), other);
}

// Pastes, resizes and drops run window procedures when they are carried out: only a call that
// takes input messages may do it, never one that only looks or takes other messages.
TEST_F(MessageQueue, PastesResizesAndDropsWaitForACallThatTakesInput) {
    struct Case {
        const char* name;
        void (*push)(zirt::display::HeadlessBackend&);
        const char* carriedOut;
    };
    const Case cases[] = {
        {"paste", [](zirt::display::HeadlessBackend& b) { b.push_paste("text"); }, "w:PASTE"},
        {"resize",
         [](zirt::display::HeadlessBackend& b) {
             b.resize({100, 30});
         },
         "w:SIZE"},
        {"drop", [](zirt::display::HeadlessBackend& b) { b.push_drop({"/tmp/x"}); }, "w:DROPFILES"},
    };
    DragAcceptFiles(window, TRUE);
    // Maximized, the window follows the size of the screen, so the resize case reaches it as
    // WM_SIZE.
    ShowWindow(window, SW_SHOWMAXIMIZED);
    SetFocus(window);
    user.run_until_idle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mark = message_log().size();
        c.push(user.backend());
        MSG msg{};
        for (int i = 0; i < 300; ++i) {  // long enough for several of the loop's looks
            // Four peeks that must carry nothing out: one only looks, and three remove but are
            // narrowed to a message range or a window.
            EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
            EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER + 10, PM_REMOVE));
            EXPECT_FALSE(PeekMessage(&msg, window, 0, 0, PM_REMOVE));
            EXPECT_FALSE(PeekMessage(&msg, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
        }
        EXPECT_EQ(log_since(mark), "");
        user.run_until_idle();
        // A substring search, since other messages may be logged around the expected one.
        EXPECT_NE(log_since(mark).find(c.carriedOut), std::string::npos) << log_since(mark);
    }
}

TEST_F(MessageQueue, WhatADropPostsComesBeforeTheKeysAfterIt) {
    DragAcceptFiles(window, TRUE);
    SetFocus(window);
    user.run_until_idle();
    mark = message_log().size();
    user.backend().push_drop({"/tmp/x"});
    user.backend().push_key({'A', false, 0, "a"});
    user.run_until_idle();
    EXPECT_EQ(log_since(mark), "w:DROPFILES w:KEYDOWN w:CHAR w:KEYUP");
}

TEST_F(MessageQueue, DestroyedWindowLosesItsPostedMessages) {
    HWND child = make_recorder("child", WS_CHILD, 0, 0, 5, 5, window, 1);
    PostMessage(child, WM_USER + 1, 0, 0);
    DestroyWindow(child);
    MSG msg{};
    // The range is limited to the posted message's kind, so unrelated messages cannot affect the
    // result.
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER + 10, PM_REMOVE));
    EXPECT_FALSE(PostMessage(child, WM_USER + 1, 0, 0));
}

// Timer callbacks are plain functions, so they report through this shared list of id and time.
// Tests that read it clear it first.
std::vector<std::pair<UINT, DWORD>> fired;
void record_timer(HWND, UINT, UINT id, DWORD time) {
    fired.emplace_back(id, time);
}

TEST_F(MessageQueue, TimersFireWhenDueUnderTheTestClock) {
    fired.clear();
    DWORD start = GetTickCount();
    // With a window given, the caller's own id comes back. The period of 1000 is due exactly at
    // start + 1000: nothing fires at 999, one callback at 1000.
    EXPECT_EQ(SetTimer(window, 291, 1000, record_timer), 291u);
    user.run_until_idle();
    EXPECT_TRUE(fired.empty());
    advance_clock(999);
    user.run_until_idle();
    EXPECT_TRUE(fired.empty());
    advance_clock(1);
    user.run_until_idle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], std::make_pair(291u, start + 1000));
    // Late by several periods: one WM_TIMER, then the period counts from then.
    advance_clock(5500);
    user.run_until_idle();
    EXPECT_EQ(fired.size(), 2u);
    // The late firing came at start + 6500, so the next is due at start + 7500 and this step stops
    // at 7499.
    advance_clock(999);
    user.run_until_idle();
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_TRUE(KillTimer(window, 291));
    advance_clock(5000);
    user.run_until_idle();
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_FALSE(KillTimer(window, 291));
}

TEST_F(MessageQueue, SettingATimerAgainReplacesItAndWindowTimersGoWithTheWindow) {
    fired.clear();
    SetTimer(window, 7, 100, record_timer);
    advance_clock(90);
    SetTimer(window, 7, 100, record_timer);  // starts over
    // The replaced timer was due at 100 and the new one at 190. The clock now stands at 180, so a
    // callback here would mean that the old one survived.
    advance_clock(90);
    user.run_until_idle();
    EXPECT_TRUE(fired.empty());
    advance_clock(10);
    user.run_until_idle();
    EXPECT_EQ(fired.size(), 1u);

    SetTimer(window, 8, 10, nullptr);  // no callback: WM_TIMER reaches the window
    advance_clock(10);
    user.run_until_idle();
    EXPECT_NE(log_since(mark).find("w:TIMER"), std::string::npos);

    HWND child = make_recorder("child", WS_CHILD, 0, 0, 5, 5, window, 1);
    EXPECT_EQ(SetTimer(child, 9, 10, record_timer), 9u);
    DestroyWindow(child);
    fired.clear();
    // Timer 8 is still set but has no callback, so with timer 7 killed only the destroyed child's
    // timer could add to fired.
    KillTimer(window, 7);
    advance_clock(50);
    user.run_until_idle();
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(SetTimer(child, 9, 10, record_timer), 0u);
}

TEST_F(MessageQueue, TimersWaitBehindOtherMessages) {
    fired.clear();
    SetTimer(window, 1, 10, record_timer);
    advance_clock(10);
    PostMessage(window, WM_USER + 1, 0, 0);
    MSG msg{};
    // The timer was already due when the message was posted, yet the posted message is returned
    // first.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
}

TEST_F(MessageQueue, WindowlessTimerGetsAnIdOfItsOwn) {
    fired.clear();
    // Without a window the id passed in is not used; the returned one is what the callback
    // receives and what KillTimer needs.
    UINT id = SetTimer(0, 0, 10, record_timer);
    EXPECT_NE(id, 0u);
    advance_clock(10);
    user.run_until_idle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, id);
    KillTimer(0, id);
}

// A script that waits again and again sets and kills a window-less timer each time: the ids go
// round the 16-bit range instead of growing past what WM_TIMER's wParam carries, and never repeat
// the id of a timer still set.
TEST_F(MessageQueue, WindowlessTimerIdsStayIn16BitsAndSkipTheOnesInUse) {
    fired.clear();
    // The period is far longer than the 70 ms this test advances in total, so this timer stays set
    // while the ids come round.
    UINT kept = SetTimer(0, 0, 1000000, record_timer);
    ASSERT_NE(kept, 0u);
    // 70000 rounds exceed the 65535 nonzero 16-bit ids, so ids must be reused before the loop
    // ends.
    for (int round = 0; round < 70000; ++round) {
        UINT id = SetTimer(0, 0, 10, record_timer);
        ASSERT_NE(id, 0u) << "round " << round;
        ASSERT_LE(id, 0xFFFFu) << "round " << round;
        ASSERT_NE(id, kept) << "round " << round;
        if (round % 10000 == 0) {
            advance_clock(10);
            user.run_until_idle();
            ASSERT_FALSE(fired.empty());
            EXPECT_EQ(fired.back().first, id) << "the callback is told the id SetTimer gave";
        }
        ASSERT_TRUE(KillTimer(0, id)) << "round " << round;
    }
    EXPECT_TRUE(KillTimer(0, kept));
}

// A modal loop, as a message box runs it, waits in GetMessage; the person answers when the
// program waits for them, through the headless backend's idle handler.
TEST_F(MessageQueue, NestedModalLoopIsAnsweredWhenTheProgramWaits) {
    static WPARAM answer = 0;
    answer = 0;
    set_recorder_hook(window, [](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message != WM_USER + 1) {
            return false;
        }
        MSG msg{};
        // answer is tested before GetMessage, so the loop leaves after the WM_CHAR without waiting
        // a second time. TranslateMessage is what turns the key press into that character.
        while (answer == 0 && GetMessage(&msg, 0, 0, 0)) {
            if (msg.message == WM_CHAR) {
                answer = msg.wParam;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return true;
    });
    int waits = 0;
    user.backend().set_idle_handler([&waits](zirt::display::HeadlessBackend& screen) {
        ++waits;
        screen.push_key({'Y', false, 0, "y"});
    });
    // Returns only after the nested loop has ended. The queue is empty at first, so GetMessage
    // waits, the idle handler pushes the key, and one wait is enough.
    SendMessage(window, WM_USER + 1, 0, 0);
    EXPECT_EQ(answer, WPARAM{'y'});
    EXPECT_EQ(waits, 1);
}

}  // namespace
}  // namespace zirt::testing
