/*
 * Connects a session first and then loads a script and the hotkeys into it, so that commands and
 * labels can be run through the interpreter. The harness is run after loading and after each
 * command, before a test reads the results.
 */
#include "script_session.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/api.h"
#include "resources/program_resources.h"
#include "script/hotkeys.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "script/variables.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"

namespace zirt::testing {
ScriptSession::ScriptSession(const std::string& script, const char* character, const char* password)
    : harness_(character, password) {
    write_file("hero.zrt", script);
    reset_random();
    zirt::resources::register_program_resources(hInstance);
    // Connected without a script, so that the loading is the test's own and may fail with the
    // session still there to look at.
    requestScript[0] = '\0';
    EXPECT_TRUE(harness_.open());
    harness_.connect();
    std::strcpy(requestScript, "hero.zrt");
    // Hotkeys are not loaded when the script fails.
    loaded_ = load_script_file(session()) && load_hotkeys(session());
    harness_.run();
}

ScriptSession::~ScriptSession() = default;

bool ScriptSession::run(const std::string& line) {
    bool stop = run_command_line(session(), line.c_str());
    harness_.run();
    return stop;
}

bool ScriptSession::run_label(const char* label) {
    // The leading :: is needed because the member of the same name hides the free function.
    bool stop = ::run_label(session(), label);
    harness_.run();
    return stop;
}

std::string ScriptSession::sent() {
    std::string all = harness_.host_received();
    // The harness returns everything received so far; sentSeen_ marks where the last call stopped.
    // After a first "eat\r\n" it is 5, and the next call starts there.
    std::string fresh = all.substr(sentSeen_);
    sentSeen_ = all.size();
    return fresh;
}

std::string ScriptSession::shown() {
    std::string text = harness_.output_text();
    // Emptying the pane makes the next call return new text only; a closed session has no pane to
    // empty.
    if (Session* s = session()) {
        SendMessage(s->hwndOutput, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    }
    return text;
}

std::string ScriptSession::value(const char* variable) {
    Session* s = session();
    int index = find_variable(s, variable, false);
    // find_variable reports an unknown name by an index outside the array, which must not be used
    // below.
    if (index >= s->variableCount) {
        ADD_FAILURE() << "no variable " << variable;
        return {};
    }
    const char* v = s->variables[index].value;
    return v != nullptr ? v : "<none>";
}

std::string ScriptSession::input_text() {
    char text[1024] = {};
    GetWindowText(session()->hwndInput, text, sizeof text);
    return text;
}

}  // namespace zirt::testing
