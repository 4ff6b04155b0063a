/*
 * Feeds queued answers to a modal loop through the headless backend's idle handler. then() appends
 * a step, and press, type and click wrap their input in one; each idle call takes the oldest step
 * and runs it. With no step left, the handler records a test failure and presses Escape instead.
 */
#include "support/modal_answers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/user/input.h"

namespace zirt::testing {
namespace {

constexpr int MAX_UNANSWERED_WAITS = 50;

}  // namespace

ModalAnswers::ModalAnswers(TestUser& user) : user_(user) {
    user_.backend().set_idle_handler([this](zirt::display::HeadlessBackend&) { on_idle(); });
}

ModalAnswers::~ModalAnswers() {
    // The handler captured this object, so it must be gone before the object is.
    user_.backend().set_idle_handler(nullptr);
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " answer(s) never asked for";
}

ModalAnswers& ModalAnswers::then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

ModalAnswers& ModalAnswers::press(int virtualKey, std::uint8_t modifiers) {
    return then(
        [virtualKey, modifiers](TestUser& user) { user.queue_press(virtualKey, modifiers); });
}

ModalAnswers& ModalAnswers::type(const std::string& text) {
    return then([text](TestUser& user) { user.queue_type(text); });
}

ModalAnswers& ModalAnswers::click(int column, int row) {
    return then([column, row](TestUser& user) { user.queue_click_cell(column, row); });
}

void ModalAnswers::on_idle() {
    if (!steps_.empty()) {
        // Taken off the queue before it runs, so a step may itself add further answers with
        // then().
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(user_);
        EXPECT_TRUE(user_.backend().input_pending()) << "an answer that gives no input";
        return;
    }
    // The failure is reported at the first unanswered wait only. Waits 1 to 50 each get an Escape;
    // the 51st aborts the process, as the loop is evidently not ending.
    if (++unanswered_ == 1) {
        ADD_FAILURE() << "the program waits for an answer the test did not give:\n"
                      << user_.screen();
    }
    if (unanswered_ > MAX_UNANSWERED_WAITS) {
        std::fputs("ModalAnswers: Escape does not end the modal loop\n", stderr);
        std::abort();
    }
    user_.queue_press(VK_ESCAPE);
}

}  // namespace zirt::testing
