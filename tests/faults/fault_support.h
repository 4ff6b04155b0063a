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

// The platform's allocation entry points the program calls: global memory blocks, and procedure
// instances (thunks on the original platform, which could not always be made).
enum class Allocation { globalMemory, procInstance };

// The nth allocation of that kind from now fails.
void inject_failure(Allocation kind, unsigned nth);
// True when the injected failure was used, and cancels it either way.
bool injected_failure_happened(Allocation kind);

// Runs `attempt(nth)` for nth = 1, 2, ... until an attempt makes fewer allocations than nth.
// `attempt` injects the failure of its nth allocation, runs the path, and reports whether the
// failure happened (injected_failure_happened). Returns the number of attempts in which one did.
unsigned fail_each_allocation(const std::function<bool(unsigned nth)>& attempt);

}  // namespace zirt::testing
