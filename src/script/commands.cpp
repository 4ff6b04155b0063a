#include "script/commands.h"

#include <strings.h>
#include <cstring>
#include <string>

#include "platform/api.h"
#include "script/file_commands.h"
#include "script/functions.h"
#include "script/interpreter.h"
#include "script/prompt_dialog.h"
#include "script/triggers.h"
#include "script/variables.h"
#include "session/send_path.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"

namespace {

// A value that must outlive the evaluation of further arguments (they reuse the result buffer);
// none stays distinguishable from the empty text.
struct Value {
    bool present = false;
    std::string text;
    const char* get() const { return present ? text.c_str() : nullptr; }
};

Value next_value(Session* session, char** cursor) {
    const char* value = evaluate_token(session, cursor, false);
    return value != nullptr ? Value{true, value} : Value{};
}

// The variable named by the next argument when it exists and has storage, else null (an unknown
// name has been reported).
VariableEntry* stored_variable(Session* session, char** cursor) {
    const char* name = evaluate_token(session, cursor, true);
    int index = find_variable(session, name != nullptr ? name : "", true);
    // An index at or past variableCount is how find_variable says the name is unknown.
    if (index >= session->variableCount) {
        return nullptr;
    }
    VariableEntry* variable = &session->variables[index];
    return variable->value != nullptr ? variable : nullptr;
}

// A stored value never passes the variable's capacity.
void store(VariableEntry* variable, const char* text) {
    // With a capacity of 5, "abcdefg" is stored as "abcde". The terminator may land at
    // value[capacity], so the storage must hold capacity + 1 bytes.
    size_t length = strnlen(text, static_cast<size_t>(variable->capacity));
    std::memmove(variable->value, text, length);
    variable->value[length] = '\0';
}

bool stop_command(Session*, char**) {
    return true;
}

bool term_command(Session* session, char**) {
    // Posted rather than sent, so the window is not destroyed inside this call, while the script
    // is still running on its session.
    PostMessage(hwndMDIClient, WM_MDIDESTROY, session->hwndSession, 0);
    return true;
}

bool if_command(Session* session, char** cursor) {
    const char* condition = evaluate_token(session, cursor, false);
    if (condition == nullptr) {
        return false;
    }
    // Only the first character counts: "0" and "05" both choose the else part, and an empty
    // condition chooses the then part. It is read at once, before other code can reuse the buffer.
    bool otherwise = condition[0] == '0';
    if (is_closing(session)) {
        return true;  // the condition asked the user, and the session was closed meanwhile
    }
    // split_else must run before the choice is made, since it also moves the cursor, from which
    // the else part is then taken.
    char* thenPart = split_else(cursor);
    return run_command_line(session, otherwise ? *cursor : thenPart);
}

// All four arguments are copied in order before anything is armed; a missing one reaches
// arm_trigger as null, not as the empty text.
bool wait_command(Session* session, char** cursor) {
    Value trigger = next_value(session, cursor);
    Value seconds = next_value(session, cursor);
    Value label = next_value(session, cursor);
    Value timeoutLabel = next_value(session, cursor);
    if (is_closing(session)) {
        return true;
    }
    arm_trigger(session, trigger.get(), static_cast<short>(parse_number(seconds.get())),
                label.get(), timeoutLabel.get());
    return false;
}

bool trigger_command(Session* session, char** cursor) {
    Value trigger = next_value(session, cursor);
    Value label = next_value(session, cursor);
    if (is_closing(session)) {
        return true;
    }
    // Passes -1 where `wait` passes its seconds, and no time-out label.
    arm_trigger(session, trigger.get(), -1, label.get(), nullptr);
    return false;
}

bool do_command(Session* session, char** cursor) {
    Value label = next_value(session, cursor);
    // A closing session stops without running the label; otherwise the label's own stop flag is
    // passed on.
    return is_closing(session) || run_label(session, label.get());
}

bool exec_command(Session* session, char** cursor) {
    Value file = next_value(session, cursor);
    if (is_closing(session)) {
        return true;
    }
    // The rest of the command goes to the program as its parameters just as it stands, without
    // being evaluated.
    auto result = static_cast<UINT>(
        ShellExecute(0, nullptr, file.present ? file.get() : "", *cursor, nullptr, SW_SHOW));
    // ShellExecute reports failure by a small number instead of a handle; 2 and 31 get a text of
    // their own. A failed launch does not stop the script.
    if (result < 32) {
        send_line(session,
                  result == 2    ? "File not found."
                  : result == 31 ? "File has no association."
                                 : "Could not launch file.",
                  ECHO_ONLY_NOTICE);
    }
    return false;
}

bool send_command(Session* session, char** cursor) {
    // Each argument is a file, sent before the next one is evaluated; a missing argument ends the
    // loop. The session is checked both after the evaluation and after the sending, as either may
    // show a box.
    while (const char* name = evaluate_token(session, cursor, false)) {
        if (is_closing(session)) {
            return true;
        }
        OFSTRUCT file{};
        file.cBytes = sizeof(OFSTRUCT);
        // A name OpenFile cannot complete goes as it is, so that send_file tells the user.
        std::string path =
            OpenFile(name, &file, OF_PARSE) != HFILE_ERROR ? file.szPathName : std::string(name);
        send_file(session, path.c_str());
        if (is_closing(session)) {
            return true;
        }
    }
    return false;
}

bool clear_command(Session* session, char**) {
    send_line(session, nullptr, nullptr);
    return false;
}

bool say_command(Session* session, char** cursor) {
    if (join_values(session, cursor) && !is_closing(session)) {
        send_line(session, textBuffer, nullptr);
    }
    return is_closing(session);
}

bool note_command(Session* session, char** cursor) {
    if (join_values(session, cursor) && !is_closing(session)) {
        send_line(session, textBuffer, ECHO_ONLY_NOTICE);
    }
    return is_closing(session);
}

bool replace_input(Session* session, char** cursor, WORD start) {
    HWND input = session->hwndInput;
    // Selects from `start` to 65535, the two packed into one long. `put` starts at 0, so the new
    // text replaces the whole input; `putmore` starts at the text's length, so the selection is
    // empty and the text is appended.
    SendMessage(input, EM_SETSEL, 0, MAKELONG(start, 0xFFFF));
    join_values(session, cursor);
    if (is_closing(session)) {
        return true;
    }
    SendMessage(input, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(textBuffer));
    return false;
}

bool put_command(Session* session, char** cursor) {
    return replace_input(session, cursor, 0);
}

bool putmore_command(Session* session, char** cursor) {
    return replace_input(session, cursor,
                         static_cast<WORD>(GetWindowTextLength(session->hwndInput)));
}

bool set_command(Session* session, char** cursor) {
    VariableEntry* variable = stored_variable(session, cursor);
    if (variable == nullptr) {
        return false;
    }
    join_values(session, cursor);
    if (is_closing(session)) {
        return true;
    }
    store(variable, textBuffer);
    return false;
}

bool setword_command(Session* session, char** cursor) {
    const char* name = evaluate_token(session, cursor, true);
    // The whole text is kept, however long: a word far into a long received line is found too.
    Value text = next_value(session, cursor);
    long number = parse_number(evaluate_token(session, cursor, false));
    if (is_closing(session)) {
        return true;
    }
    set_word(session, name != nullptr ? name : "", text.get(), static_cast<short>(number));
    return false;
}

void beep_times(UINT type, int times) {
    for (int i = 0; i < times; ++i) {
        MessageBeep(type);
    }
}

bool beep_command(Session* session, char** cursor) {
    if (!join_values(session, cursor)) {
        MessageBeep(0xFFFF);
        return is_closing(session);
    }
    // A negative number is a count of default beeps, so "-3" beeps three times; zero or more is
    // passed to MessageBeep as the sound type. Negating is done in int, so even -32768 does not
    // overflow.
    auto n = static_cast<short>(parse_number(textBuffer));
    if (n < 0) {
        beep_times(0xFFFF, -n);
    } else {
        MessageBeep(static_cast<UINT>(n));
    }
    return false;
}

bool clean_command(Session* session, char** cursor) {
    VariableEntry* variable = stored_variable(session, cursor);
    if (variable == nullptr) {
        return false;
    }
    Value characters = next_value(session, cursor);  // missing: nothing is dropped
    if (is_closing(session)) {
        return true;
    }
    // Works in place: `write` never gets ahead of `read`, so no character is overwritten before it
    // has been looked at, and the result cannot outgrow the storage.
    char* write = variable->value;
    for (const char* read = variable->value; *read != '\0'; ++read) {
        if (std::strchr(characters.text.c_str(), *read) == nullptr) {
            *write++ = *read;
        }
    }
    *write = '\0';
    return false;
}

bool xlat_command(Session* session, char** cursor) {
    VariableEntry* variable = stored_variable(session, cursor);
    if (variable == nullptr) {
        return false;
    }
    Value caseFlag = next_value(session, cursor);
    Value from = next_value(session, cursor);  // missing from or to: the empty text
    Value to = next_value(session, cursor);
    if (is_closing(session)) {
        return true;
    }
    // The flag follows the functions' rule: a value starting with "0" ignores letter case, and a
    // missing one means exact case.
    bool ignoreCase = caseFlag.present && caseFlag.text[0] == '0';
    // The result is made apart and stored at the end, so the value itself is the source: a copy
    // into the work buffer could not hold the longest value (32766 characters) whole.
    std::string result;
    for (const char* source = variable->value; *source != '\0';) {
        // With "ab" to "x", "abcab" becomes "xcx"; inserted text is not searched again. An empty
        // `from` gives length 0, which makes compare_text compare the whole rest with the empty
        // text: that fails for every character here, so the value is copied unchanged and the loop
        // still advances.
        if (compare_text(source, from.text.c_str(), 0, static_cast<int>(from.text.size()),
                         ignoreCase)) {
            result += to.text;
            source += from.text.size();
        } else {
            result += *source++;
        }
    }
    store(variable, result.c_str());
    return false;
}

bool popup_command(Session* session, char** cursor) {
    if (join_values(session, cursor) && !is_closing(session)) {
        MessageBox(0, textBuffer, session->characterName, MB_OK);
    }
    return closing_after_box(session);
}

bool prompt_command(Session* session, char** cursor) {
    const char* name = evaluate_token(session, cursor, true);
    int index = find_variable(session, name != nullptr ? name : "", true);
    if (index >= session->variableCount) {
        return false;
    }
    const char* defaultAnswer = evaluate_token(session, cursor, false);
    std::string answer = defaultAnswer != nullptr ? defaultAnswer : "";
    if (!join_values(session, cursor) || is_closing(session)) {
        return true;
    }
    std::strncpy(workBuffer, answer.c_str(), WORK_BUFFER_SIZE - 1);
    workBuffer[WORK_BUFFER_SIZE - 1] = '\0';
    if (!show_prompt(session) || closing_after_box(session)) {
        return true;
    }
    VariableEntry* variable = &session->variables[index];
    if (variable->value != nullptr) {
        store(variable, workBuffer);
    }
    return false;
}

bool log_command_proc(Session* session, char** cursor) {
    Value file = next_value(session, cursor);
    if (is_closing(session)) {
        return true;
    }
    // A missing name stays null, which log_command treats like an empty one: the current log file
    // is closed and no other is opened. record_command does the same for `rec`.
    log_command(session, file.get());
    return false;
}

bool rec_command_proc(Session* session, char** cursor) {
    Value file = next_value(session, cursor);
    if (is_closing(session)) {
        return true;
    }
    record_command(session, file.get());
    return false;
}

struct Command {
    const char* keyword;
    CommandProc proc;
};

// In the order the keywords are compared.
constexpr Command COMMANDS[] = {
    {"break", stop_command},      {"else", stop_command},       {"term", term_command},
    {"if", if_command},           {"wait", wait_command},       {"trigger", trigger_command},
    {"do", do_command},           {"exec", exec_command},       {"send", send_command},
    {"clear", clear_command},     {"say", say_command},         {"note", note_command},
    {"put", put_command},         {"putmore", putmore_command}, {"set", set_command},
    {"setword", setword_command}, {"beep", beep_command},       {"clean", clean_command},
    {"xlat", xlat_command},       {"popup", popup_command},     {"prompt", prompt_command},
    {"log", log_command_proc},    {"rec", rec_command_proc},
};

}  // namespace

CommandProc find_command(const char* keyword) {
    for (const Command& command : COMMANDS) {
        // The whole keyword must match, so "put" is not mistaken for "putmore" whatever their
        // order in the table.
        if (strcasecmp(command.keyword, keyword) == 0) {
            return command.proc;
        }
    }
    return nullptr;
}
