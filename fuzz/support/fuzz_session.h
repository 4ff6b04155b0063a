// A session window on the headless screen with a script file written from the input, for one
// input's run: in debug mode (no connection), or connected to a loopback host of its own. `term`
// and the host's close reach a stand-in for the MDI client that closes the window as the real one
// does; modal boxes are answered by a ModalPerson. Make a FreshInput first.
#pragma once

#include <functional>
#include <string_view>

#include "session/session.h"
#include "support/fuzz_input.h"
#include "support/session_harness.h"

namespace zirt::fuzzing {

class FuzzSession {
  public:
    enum class Mode { Debug, Connected };

    // `settings` runs before the session opens, where the program's settings are loaded.
    FuzzSession(Mode mode, std::string_view script, std::string_view answers,
                const std::function<void()>& settings = {});
    ~FuzzSession();
    FuzzSession(const FuzzSession&) = delete;
    FuzzSession& operator=(const FuzzSession&) = delete;

    // Null once the session window has gone (`term`, the host's close).
    Session* session() const { return harness_.session(); }
    zirt::testing::SessionHarness& harness() { return harness_; }
    // Presses a key a script file can bind, chosen by `choice`, on the focused pane.
    void press_hotkey(unsigned char choice);

  private:
    // The program-wide values back at their start before the harness sets those a session reads.
    struct ProgramValues {
        ProgramValues();
    };

    ProgramValues values_;
    zirt::testing::SessionHarness harness_;
    zirt::testing::MdiClientStandIn mdiClient_;
    ModalPerson person_;
};

}  // namespace zirt::fuzzing
