// A connected session that loaded a script file written for the test: what the script engine's
// tests drive through the interpreter's own entry points. The host is a loopback peer; `term`
// reaches a stand-in for the MDI client that closes the session window as the real one does.
#pragma once

#include <string>

#include "session/session.h"
#include "support/session_harness.h"

namespace zirt::testing {

class ScriptSession {
  public:
    // `script` is the text of the script file ("hero.zrt" in the test's folder).
    explicit ScriptSession(const std::string& script, const char* character = "Hero",
                           const char* password = "pw");
    ~ScriptSession();

    bool run(const std::string& line);
    bool run_label(const char* label);

    // What the host received, and what the output pane showed, since the last call.
    std::string sent();
    std::string shown();

    // The value of a declared variable ("<none>" for one without storage).
    std::string value(const char* variable);
    std::string input_text();

    bool loaded() const { return loaded_; }
    Session* session() const { return harness_.session(); }
    SessionHarness& harness() { return harness_; }
    TestUser& user() { return harness_.user(); }

  private:
    SessionHarness harness_;
    MdiClientStandIn mdiClient_;
    bool loaded_ = false;
    size_t sentSeen_ = 0;
};

}  // namespace zirt::testing
