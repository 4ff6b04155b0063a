// A person answering modal windows. A modal loop (a dialog, a message box, a file dialog) runs the
// program itself and waits in GetMessage; each time it waits with nothing queued, the next step
// runs. A step may look at the screen and queues the person's keys and clicks with the TestUser's
// queue_ functions; it never calls into the program. Every step queues something (a step that only
// advances the test clock queues a harmless key too): the loop would otherwise wait for ever.
// Example:
//
//     ModalAnswers answers(user);
//     answers.type("xyz").press(VK_RETURN);
//     int result = DialogBoxParam(...);  // the dialog sees "xyz", then Enter
//
// Waiting with no step left is a test failure; the person then presses Escape (up to a bound) so
// that the test ends instead of hanging. Steps left unused when the object goes are failures too.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "support/test_user.h"

namespace zirt::testing {

class ModalAnswers {
  public:
    using Step = std::function<void(TestUser&)>;

    explicit ModalAnswers(TestUser& user);
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    ModalAnswers& then(Step step);
    ModalAnswers& press(int virtualKey, std::uint8_t modifiers = 0);
    ModalAnswers& type(const std::string& text);
    ModalAnswers& click(int column, int row);

    size_t steps_left() const { return steps_.size(); }

  private:
    void on_idle();

    TestUser& user_;
    std::deque<Step> steps_;
    int unanswered_ = 0;
};

}  // namespace zirt::testing
