/*
 * Runs timed steps from inside the program's own message loop, by means of a hidden window and a
 * timer. The constructor posts a first message; each tick then runs the step that is due, takes
 * the next one from the queue and moves the test clock by its delay. Since the timer fires through
 * dispatched messages, the program has to keep pumping for the steps to advance.
 */
#include "support/pump_steps.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/user/test_seams.h"
#include "support/test_clock.h"

namespace zirt::testing {
namespace {

constexpr const char* CLASS = "PUMP_STEPS";
constexpr UINT FIRST_TICK = WM_USER + 7;
constexpr UINT TICK_TIMER = 1;

}  // namespace

PumpSteps::PumpSteps(TestUser& user) : user_(user) {
    HINSTANCE instance = zirt::platform::program_instance();
    WNDCLASS info{};
    if (!GetClassInfo(instance, CLASS, &info)) {
        info = WNDCLASS{};
        info.lpfnWndProc = procedure;
        info.cbWndExtra = 4;
        info.hInstance = instance;
        info.lpszClassName = CLASS;
        RegisterClass(&info);
    }
    hwnd_ = CreateWindow(CLASS, "", WS_POPUP, 0, 0, 0, 0, 0, 0, instance, nullptr);
    SetWindowLong(hwnd_, 0, reinterpret_cast<LONG_PTR>(this));
    PostMessage(hwnd_, FIRST_TICK, 0, 0);
}

PumpSteps::~PumpSteps() {
    if (IsWindow(hwnd_)) {
        KillTimer(hwnd_, TICK_TIMER);
        // With the pointer cleared, messages sent during DestroyWindow no longer reach this
        // object.
        SetWindowLong(hwnd_, 0, 0);
        DestroyWindow(hwnd_);
    }
    EXPECT_EQ(steps_left(), 0u) << "step(s) the program never came to";
}

PumpSteps& PumpSteps::after(DWORD milliseconds, Step step) {
    // A delay of 0 becomes 1, because the timer set in let_time_pass has a period of 1 ms and
    // would not be due if the clock stood still.
    steps_.emplace_back(std::max(milliseconds, DWORD{1}), std::move(step));
    return *this;
}

// The timer is set before the clock moves, so that it is due at the next quiet moment.
void PumpSteps::let_time_pass(DWORD milliseconds) {
    SetTimer(hwnd_, TICK_TIMER, 1, nullptr);
    advance_clock(milliseconds);
}

void PumpSteps::tick() {
    KillTimer(hwnd_, TICK_TIMER);
    if (user_.backend().input_pending()) {
        // Taken in now, the input comes before the next timer.
        zirt::platform::look_for_input_now();
        // due_ is kept for the next tick. After after(10, B), input queued by the step before B
        // makes B run 11 ms after that step instead of 10.
        let_time_pass(1);
        return;
    }
    if (due_) {
        // Moved out before the call, so steps_left() no longer counts the running step and the
        // step may add others with after().
        Step step = std::move(due_);
        due_ = nullptr;
        step(user_);
    }
    if (!steps_.empty()) {
        // The clock moves now and the step runs at the following tick. With delays 1001 and 10,
        // the first tick only advances 1001 ms, the second runs the first step and advances 10,
        // and the third runs the second step.
        due_ = std::move(steps_.front().second);
        DWORD milliseconds = steps_.front().first;
        steps_.pop_front();
        let_time_pass(milliseconds);
    }
}

LRESULT PumpSteps::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* steps = reinterpret_cast<PumpSteps*>(GetWindowLong(hwnd, 0));
    if (steps != nullptr && (message == FIRST_TICK || message == WM_TIMER)) {
        steps->tick();
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace zirt::testing
