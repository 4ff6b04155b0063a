// A session with script variables, for the script engine's tests: variables are declared by name
// and capacity (0 for none: a variable without storage), and lines are evaluated from writable
// copies.
#pragma once

#include <string>
#include <vector>

#include "script/variables.h"
#include "session/session.h"
#include "support/session_harness.h"

namespace zirt::testing {

class ScriptFixture {
  public:
    struct Declared {
        const char* name;
        short capacity;
    };

    explicit ScriptFixture(std::vector<Declared> variables, const char* character = "Hero",
                           const char* password = "pw");
    ~ScriptFixture();

    Session* session() const { return harness_.session(); }
    SessionHarness& harness() { return harness_; }
    VariableEntry& variable(int index) { return session()->variables[index]; }
    void set(int index, const char* value);

    // The values of all tokens of the line, in order (null values end the row, as callers take
    // them); raw returns the tokens' own texts.
    std::vector<std::string> values(const std::string& line, bool raw = false);

  private:
    SessionHarness harness_;
    std::vector<VariableEntry> entries_;
};

}  // namespace zirt::testing
