// A person acting while the program busy-waits in a loop of its own that never goes idle (the
// connect wait, which only pumps with PeekMessage), where ModalAnswers would never be asked. Time
// passes as the person lets it: each step names how many milliseconds of the test clock pass
// before it, and runs at the program's next quiet moment after that (a timer of a hidden window,
// produced only when no other message waits). The clock starts moving at the first message the
// program takes after the steps were made. Input a step queues is taken by the program before the
// next step runs; that costs the clock one more millisecond.
// Example:
//
//     PumpSteps steps(user);
//     steps.after(1001, [](TestUser&) { EXPECT_NE(cancelDialog, 0); })
//         .after(10, [](TestUser& u) { u.queue_press(VK_ESCAPE); });
//     harness.open();  // the connect wait runs the steps
//
// Steps left unused when the object goes are failures. A program that still waits after the last
// step makes the test run until the test runner's time limit.
#pragma once

#include <deque>
#include <functional>
#include <utility>

#include "platform/api.h"
#include "support/test_user.h"

namespace zirt::testing {

class PumpSteps {
  public:
    using Step = std::function<void(TestUser&)>;

    explicit PumpSteps(TestUser& user);
    ~PumpSteps();
    PumpSteps(const PumpSteps&) = delete;
    PumpSteps& operator=(const PumpSteps&) = delete;

    // milliseconds: at least 1.
    PumpSteps& after(DWORD milliseconds, Step step);
    size_t steps_left() const { return steps_.size() + (due_ ? 1 : 0); }

  private:
    static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void tick();
    void let_time_pass(DWORD milliseconds);

    TestUser& user_;
    HWND hwnd_ = 0;
    std::deque<std::pair<DWORD, Step>> steps_;
    Step due_;  // the step whose time has passed, run at the next tick
};

}  // namespace zirt::testing
