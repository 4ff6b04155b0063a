// What the fault tests share: a person who reads and closes every message box the program puts up,
// and a loop that fails each global memory allocation of a path in turn.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/test_user.h"

namespace zirt::testing {

struct SeenBox {
    std::string caption;  // of the dialog window on top, "" when there was none
    std::string screen;
};

// Takes the user's idle handler while it lives: each time a modal loop waits, the caption of the
// box and the screen are kept and Enter pressed, which closes a message box.
class BoxReader {
  public:
    explicit BoxReader(TestUser& user);
    ~BoxReader();
    BoxReader(const BoxReader&) = delete;
    BoxReader& operator=(const BoxReader&) = delete;

    // The screens seen while a box waited, oldest first; cleared by take().
    std::vector<SeenBox> take();

  private:
    TestUser& user_;
    std::vector<SeenBox> seen_;
};

// Runs `attempt(nth)` with the nth global allocation from its start failing, for nth = 1, 2, ...
// until an attempt makes fewer allocations than nth. `attempt` reports whether the failure
// happened (pending_global_alloc_failure() == 0 right after the path) and cancels what is left of
// it. Returns the number of attempts in which an allocation failed.
unsigned fail_each_allocation(const std::function<bool(unsigned nth)>& attempt);

// True when the injected failure was used, and cancels it either way.
bool injected_failure_happened();

}  // namespace zirt::testing
