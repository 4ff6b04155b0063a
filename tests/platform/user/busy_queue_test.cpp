// A queue that never runs dry: a timer whose callback takes its whole period (a script's
// `wait x 0 label` is a 1 ms timer) or a paint handler that invalidates again. Keys, sockets and
// the screen must still be served within a few milliseconds of the tick clock, in the queue's
// order, whether the loop runs on GetMessage or PeekMessage.
#include <gtest/gtest.h>

#include <string>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/timers.h"
#include "platform/user/windows.h"
#include "platform/winsock/winsock.h"
#include "support/loopback_peer.h"
#include "support/test_clock.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

constexpr long PROGRAM_EVENTS = FD_READ | FD_CONNECT | FD_CLOSE;
// Tick time within which waiting input must be served however busy the queue is.
constexpr DWORD SERVED_WITHIN = 10;
// The screen is drawn at most about 60 times a second: one frame's time more.
constexpr DWORD DRAWN_WITHIN = SERVED_WITHIN + 17;
constexpr DWORD RUN_FOR = 100;

void slow_timer(HWND, UINT, UINT, DWORD) {
    advance_clock(1);
}

bool paintsAgain = false;
bool paint_again(HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_PAINT || !paintsAgain) {
        return false;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
    advance_clock(1);
    *result = 0;
    return true;
}

enum class Busy { Timer, Paint };
enum class Loop { Get, Peek };

struct Case {
    const char* name;
    Busy busy;
    Loop loop;
};

// When each awaited thing happened, in tick time from the start of the run (-1: never).
struct Served {
    long key = -1;
    long socket = -1;
    long screen = -1;
};

class BusyQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data{};
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
        register_recorder_class();
        window = make_recorder("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
        set_recorder_hook(window, paint_again);
        SetFocus(window);
        connect_socket();
        user.run_until_idle();
    }
    void TearDown() override {
        paintsAgain = false;
        while (WSACleanup() == 0) {
        }
    }

    void connect_socket() {
        s = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(WSAAsyncSelect(s, sink.hwnd(), NotificationSink::MESSAGE, PROGRAM_EVENTS), 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.port());
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        ASSERT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), SOCKET_ERROR);
        ASSERT_TRUE(pump_until([&] { return sink.count(FD_CONNECT) > 0; }));
        ASSERT_TRUE(pump_until([&] {
            peer = server.accept();
            return peer.valid();
        }));
    }

    // Runs the loop with a key, a host's line and a new caption waiting, for RUN_FOR ms of tick
    // time, while the busy source keeps the queue full.
    Served run(Loop loop) {
        Served served;
        sink.clear();
        unsigned presents = user.backend().presents();
        user.backend().push_key({'A', false, 0, "a"});
        EXPECT_EQ(peer.write_some("hello\r\n"), 7u);
        SetWindowText(window, "busy but drawn");
        DWORD start = GetTickCount();
        MSG msg{};
        while (GetTickCount() - start < RUN_FOR) {
            if (loop == Loop::Get) {
                EXPECT_TRUE(GetMessage(&msg, 0, 0, 0));
            } else if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
                ADD_FAILURE() << "the busy source left the queue empty";
                break;
            }
            long now = static_cast<long>(GetTickCount() - start);
            if (msg.message == WM_KEYDOWN && served.key < 0) {
                served.key = now;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            if (sink.count(FD_READ) > 0 && served.socket < 0) {
                served.socket = now;
            }
            if (user.backend().presents() != presents && served.screen < 0 &&
                user.backend().screen().text().find("busy but drawn") != std::string::npos) {
                served.screen = now;
            }
        }
        return served;
    }

    TestUser user;
    HWND window = 0;
    NotificationSink sink;
    LoopbackListener server;
    LoopbackPeer peer;
    SOCKET s = INVALID_SOCKET;
};

TEST_F(BusyQueue, KeysSocketsAndTheScreenAreServedWhileTheQueueNeverEmpties) {
    const Case cases[] = {
        {"timer, GetMessage", Busy::Timer, Loop::Get},
        {"timer, PeekMessage", Busy::Timer, Loop::Peek},
        {"paint, GetMessage", Busy::Paint, Loop::Get},
        {"paint, PeekMessage", Busy::Paint, Loop::Peek},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UINT timer = 0;
        if (c.busy == Busy::Timer) {
            timer = SetTimer(0, 0, 0, slow_timer);
            advance_clock(1);
        } else {
            paintsAgain = true;
            InvalidateRect(window, nullptr, FALSE);
        }
        Served served = run(c.loop);
        EXPECT_GE(served.key, 0);
        EXPECT_LE(served.key, static_cast<long>(SERVED_WITHIN));
        EXPECT_GE(served.socket, 0);
        EXPECT_LE(served.socket, static_cast<long>(SERVED_WITHIN));
        EXPECT_GE(served.screen, 0);
        EXPECT_LE(served.screen, static_cast<long>(DRAWN_WITHIN));
        KillTimer(0, timer);
        paintsAgain = false;
        user.run_until_idle();
        char line[64] = {};
        EXPECT_EQ(recv(s, line, sizeof line, 0), 7);  // FD_READ is offered again after a recv
        SetWindowText(window, "w");
        user.run_until_idle();
    }
}

}  // namespace
}  // namespace zirt::testing
