#include "script/functions.h"

#include <strings.h>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/api.h"
#include "script/variables.h"
#include "session/session.h"
#include "shell/program_buffers.h"

namespace {

// A case argument starting with "0" means ignore case; anything else, or none, exact case.
bool ignores_case(const char* value) {
    return value != nullptr && value[0] == '0';
}

short number_of(const char* value) {
    return static_cast<short>(parse_number(value));
}

const char* truth(bool value) {
    return value ? "1" : "0";
}

// Evaluates the next argument into a copy of its own, so that later arguments cannot overwrite it.
// The copy holds the whole value: a long received line is searched to its end.
std::string next_text(Session* session, char** cursor) {
    const char* value = evaluate_token(session, cursor, false);
    return value != nullptr ? value : "";
}

const char* chance(Session* session, char** cursor) {
    const char* value = evaluate_token(session, cursor, false);
    if (value == nullptr) {
        return "0";
    }
    long n = number_of(value);
    if (n >= 100 || n <= 0) {
        return truth(n >= 100);
    }
    long threshold = n * 32767 / 100;
    return truth(next_random() <= threshold);
}

const char* equstr(Session* session, char** cursor) {
    std::string text1 = next_text(session, cursor);
    std::string text2 = next_text(session, cursor);
    std::string caseFlag = next_text(session, cursor);
    short offset = number_of(evaluate_token(session, cursor, false));
    const char* length = evaluate_token(session, cursor, false);
    return truth(compare_text(text1.c_str(), text2.c_str(), offset, number_of(length),
                              ignores_case(caseFlag.c_str())));
}

const char* findstr(Session* session, char** cursor) {
    std::string text1 = next_text(session, cursor);
    std::string text2 = next_text(session, cursor);
    bool ignoreCase = ignores_case(evaluate_token(session, cursor, false));
    int length1 = static_cast<int>(text1.size());
    int length2 = static_cast<int>(text2.size());
    for (int i = 0; i <= length1 - length2; ++i) {
        if (compare_text(text1.c_str(), text2.c_str(), i, length2, ignoreCase)) {
            return "1";
        }
    }
    return "0";
}

// The question box runs a modal loop in which other scripts may use the text buffer: it is saved
// and put back around the box. A session closed meanwhile (in an earlier box of the same command,
// say) asks nothing more: the answer is No.
const char* yesno(Session* session, char** cursor) {
    char saved[TEXT_BUFFER_SIZE];
    std::memcpy(saved, textBuffer, TEXT_BUFFER_SIZE);
    bool yes = false;
    if (join_values(session, cursor) && !is_closing(session)) {
        hold_session(session);
        yes = MessageBox(0, textBuffer, session->characterName, MB_YESNO | MB_TASKMODAL) == IDYES;
        // Asked whatever the answer: an end that came meanwhile must stop the else part too.
        yes = !closing_after_box(session) && yes;
        release_session(session);
    }
    std::memcpy(textBuffer, saved, TEXT_BUFFER_SIZE);
    return truth(yes);
}

}  // namespace

const char* call_function(Session* session, char* callText) {
    while (*callText == ' ' || *callText == '\t') {
        ++callText;
    }
    char* rest = callText;
    while (*rest != '\0' && *rest != ' ' && *rest != '\t' && *rest != '(') {
        ++rest;
    }
    if (*rest != '\0') {
        *rest++ = '\0';
    }
    if (strcasecmp(callText, "chance") == 0) {
        return chance(session, &rest);
    }
    if (strcasecmp(callText, "equstr") == 0) {
        return equstr(session, &rest);
    }
    if (strcasecmp(callText, "findstr") == 0) {
        return findstr(session, &rest);
    }
    if (strcasecmp(callText, "yesno") == 0) {
        return yesno(session, &rest);
    }
    return nullptr;
}

bool compare_text(const char* text1, const char* text2, int offset, int length, bool ignoreCase) {
    size_t length1 = std::strlen(text1);
    // An offset outside text1 compares an empty rest.
    const char* rest = offset > 0 && static_cast<size_t>(offset) <= length1 ? text1 + offset
                       : offset > 0                                         ? text1 + length1
                                                                            : text1;
    if (length > 0) {
        return ignoreCase ? strncasecmp(rest, text2, static_cast<size_t>(length)) == 0
                          : std::strncmp(rest, text2, static_cast<size_t>(length)) == 0;
    }
    return ignoreCase ? strcasecmp(rest, text2) == 0 : std::strcmp(rest, text2) == 0;
}
