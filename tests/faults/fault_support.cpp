/*
 * Two helpers for driving the program into failures. BoxReader hooks the test user's idle handler,
 * so a modal wait is recorded and answered from inside the wait itself, and a test collects the
 * records afterwards with take(). The allocation functions arm, check and disarm a countdown kept
 * by the platform, which fail_each_allocation steps through a path.
 */
#include "faults/fault_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/api.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/instances.h"
#include "platform/user/input.h"

namespace zirt::testing {
namespace {

// Far above the allocations of any path tried here; reaching it means the loop never ends.
constexpr unsigned MOST_ATTEMPTS = 400;
// More boxes than any test here expects: the program keeps asking, and Enter does not end it.
constexpr size_t MOST_BOXES = 100;

}  // namespace

BoxReader::BoxReader(TestUser& user) : user_(user) {
    user_.backend().set_idle_handler([this](zirt::display::HeadlessBackend&) {
        SeenBox box;
        if (HWND dialog = FindWindow("#32770", nullptr); dialog != 0) {
            char caption[128] = {};
            GetWindowText(dialog, caption, static_cast<int>(sizeof caption));
            box.caption = caption;
        }
        box.screen = user_.screen();
        // Equality reports the failure once, at the 101st wait since the last take(); the loop
        // still runs, so the abort below ends it once over 200 are held.
        if (seen_.size() == MOST_BOXES) {
            ADD_FAILURE() << "box after box:\n" << box.screen;
        }
        if (seen_.size() > 2 * MOST_BOXES) {
            std::fputs("BoxReader: the boxes never end\n", stderr);
            std::abort();
        }
        seen_.push_back(std::move(box));
        user_.queue_press(VK_RETURN);
    });
}

BoxReader::~BoxReader() {
    // The handler captured this, so it must not outlive the reader.
    user_.backend().set_idle_handler(nullptr);
}

std::vector<SeenBox> BoxReader::take() {
    std::vector<SeenBox> taken;
    taken.swap(seen_);
    return taken;
}

void inject_failure(Allocation kind, unsigned nth) {
    if (kind == Allocation::globalMemory) {
        zirt::platform::fail_nth_global_alloc(nth);
    } else {
        zirt::platform::fail_nth_proc_instance(nth);
    }
}

bool injected_failure_happened(Allocation kind) {
    // Read before the cancelling call below, which resets the same countdown.
    bool happened = kind == Allocation::globalMemory
                        ? zirt::platform::pending_global_alloc_failure() == 0
                        : zirt::platform::pending_proc_instance_failure() == 0;
    inject_failure(kind, 0);
    return happened;
}

unsigned fail_each_allocation(const std::function<bool(unsigned nth)>& attempt) {
    unsigned failed = 0;
    // A path with three allocations fails at nth 1, 2 and 3; attempt 4 returns false, giving 3.
    for (unsigned nth = 1; nth <= MOST_ATTEMPTS; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        if (!attempt(nth)) {
            return failed;
        }
        ++failed;
    }
    ADD_FAILURE() << "the path never ran out of allocations";
    return failed;
}

}  // namespace zirt::testing
