/*
 * Turns a script line into values, one token at a time. evaluate_token cuts the token out of the
 * line in place, then tries it as a function call, a built-in name and a variable, and falls back
 * to the word itself; join_values repeats that until the line is used up. Built-in and variable
 * values share one result buffer, so a caller has to use or copy a value before it evaluates the
 * next token. set_word goes the other way and stores one word of a text in a variable.
 */
#include "script/variables.h"

#include <strings.h>
#include <cstring>

#include "script/functions.h"
#include "session/send_path.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/warnings.h"

namespace {

DWORD randomState = 1;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_separator(char c) {
    return is_blank(c) || c == ',' || c == ')';
}

// Copies a value into the result buffer, which is sized for the longest value there can be; the
// cut only guards against a value no part of the program makes.
char* deliver(const char* value) {
    size_t length = strnlen(value, RESULT_BUFFER_SIZE - 1);
    std::memcpy(resultBuffer, value, length);
    resultBuffer[length] = '\0';
    return resultBuffer;
}

// The value of a built-in name (exact case), copied into the result buffer; null for other words.
char* builtin_value(Session* session, const char* word) {
    const char* value = nullptr;
    if (std::strcmp(word, "COIN") == 0) {
        // Draws run from 0 to 32767, so the quotient is 0, 1 or, for the top two draws, 2;
        // comparing with zero folds 2 into "1".
        value = next_random() / 16383 != 0 ? "1" : "0";
    } else if (std::strcmp(word, "CREATE") == 0) {
        value = (session->mode & MODE_NEW_CHARACTER) ? "1" : "0";
    } else if (std::strcmp(word, "CHARACTER") == 0) {
        value = session->characterName;
    } else if (std::strcmp(word, "PASSWORD") == 0) {
        value = session->password;
    } else if (std::strcmp(word, "VERSION") == 0) {
        value = "0.1k";
    } else if (std::strcmp(word, "TRIGGER_LINE") == 0) {
        value = session->triggerLine;
    } else if (std::strcmp(word, "TRIGGER_INDEX") == 0) {
        value = format_message("%d", session->triggerIndex);
    } else if (std::strcmp(word, "TRIGGER_PREV") == 0) {
        value = format_message("%d", session->triggerIndex - 1);
    } else if (std::strcmp(word, "TRIGGER_NEXT") == 0) {
        value = format_message("%d", session->triggerIndex + 1);
    } else if (std::strcmp(word, "ALIAS_LINE") == 0) {
        value = session->aliasLine;
    } else if (std::strcmp(word, "ALIAS_ARGS") == 0) {
        value = session->aliasArgs;
    } else {
        return nullptr;
    }
    // A known name without a value yields an empty text, not null, since null would send
    // evaluate_token on to the variables.
    return deliver(value != nullptr ? value : "");
}

void rewrite_newlines(char* text) {
    // The two characters backslash and n become CR and LF; the length stays the same, so nothing
    // has to move.
    for (char* at = std::strstr(text, "\\n"); at != nullptr; at = std::strstr(at + 2, "\\n")) {
        at[0] = '\r';
        at[1] = '\n';
    }
}

// Finds the end of the token that starts at `start`: a quoted text, a function call or a word.
char* token_end(char* start, bool quoted, bool* call) {
    char* end = start;
    if (quoted) {
        while (*end != '\0' && *end != '"') {
            ++end;
        }
        return end;
    }
    // For "f(a, b) c" this stops at the parenthesis, and the loop below runs on to the first ')',
    // so blanks and commas between them stay in the token "f(a, b".
    while (*end != '\0' && !is_separator(*end) && *end != '(') {
        ++end;
    }
    if (*end == '(') {
        *call = true;
        while (*end != '\0' && *end != ')') {
            ++end;
        }
    }
    return end;
}

}  // namespace

char* evaluate_token(Session* session, char** cursor, bool raw) {
    char* at = *cursor;
    bool quoted = false;
    // Stops after the opening quote, so that "" gives an empty token, which is not the null that
    // ends a line.
    while (is_blank(*at) || *at == '"') {
        if (*at == '"') {
            quoted = true;
            ++at;
            break;
        }
        ++at;
    }
    if (*at == '\0') {
        return nullptr;  // a lone quote at the end of the line holds no token either
    }
    bool call = false;
    char* start = at;
    char* end = token_end(start, quoted, &call);
    char* next = end;
    // At the end of the line the cursor stays on the terminator; a step further would leave the
    // text.
    if (*end != '\0') {
        *end = '\0';
        ++next;
        // A run of separators counts as one: "a,,b" gives two tokens, with no empty one between
        // them.
        while (is_separator(*next)) {
            ++next;
        }
    }
    *cursor = next;
    if (quoted) {
        rewrite_newlines(start);
    }
    // Quoted text is never looked up, so "COIN" in quotes stays that word. The pointer returned
    // here lies in the caller's line.
    if (raw || quoted) {
        return start;
    }
    if (call) {
        return const_cast<char*>(call_function(session, start));
    }
    // Built-in names come first and hide a variable of the same spelling; "coin" in small letters
    // still reaches the variables.
    if (char* value = builtin_value(session, start)) {
        return value;
    }
    int index = find_variable(session, start, false);
    // An index equal to variableCount means not found and must not be used on the array.
    if (index < session->variableCount && session->variables[index].value != nullptr) {
        return deliver(session->variables[index].value);
    }
    return start;
}

int find_variable(Session* session, const char* name, bool report) {
    for (int i = 0; i < session->variableCount; ++i) {
        if (strcasecmp(session->variables[i].name, name) == 0) {
            return i;
        }
    }
    if (report) {
        send_line(session, "Unknown variable!", ECHO_ONLY_NOTICE);
    }
    return session->variableCount;
}

bool join_values(Session* session, char** cursor) {
    textBuffer[0] = '\0';
    size_t used = 0;
    while (char* value = evaluate_token(session, cursor, false)) {
        size_t length = std::strlen(value);
        // One byte is kept for the terminator. Once the room is 0, the remaining tokens are still
        // evaluated, and their functions still run.
        size_t room = TEXT_BUFFER_SIZE - 1 - used;
        size_t taken = length < room ? length : room;
        std::memmove(textBuffer + used, value, taken);
        used += taken;
        textBuffer[used] = '\0';
    }
    return used > 0;
}

namespace {

// The bounds of word n (from 1, or from the end when negative) of `text`; false when there are
// fewer words.
bool find_word(const char* text, int n, const char** from, const char** to) {
    // In "get the sword", word 2 spans offsets 4 to 7 and word -1 spans 8 to 13. A number of 0
    // matches no word, so set_word replaces it first.
    size_t length = std::strlen(text);
    if (n > 0) {
        const char* at = text;
        for (int word = 1;; ++word) {
            while (is_blank(*at))
                ++at;
            if (*at == '\0')
                return false;
            const char* start = at;
            while (*at != '\0' && !is_blank(*at))
                ++at;
            if (word == n) {
                *from = start;
                *to = at;
                return true;
            }
        }
    }
    const char* at = text + length;
    for (int word = -1;; --word) {
        // The test against the start comes first, so at[-1] never reads before the text.
        while (at > text && is_blank(at[-1]))
            --at;
        if (at == text)
            return false;
        const char* end = at;
        while (at > text && !is_blank(at[-1]))
            --at;
        if (word == n) {
            *from = at;
            *to = end;
            return true;
        }
    }
}

}  // namespace

void set_word(Session* session, const char* name, const char* text, int wordNumber) {
    // The lookup precedes the check of the text, so an unknown name is reported even when there is
    // nothing to store.
    int index = find_variable(session, name, true);
    if (text == nullptr || text[0] == '\0' || index >= session->variableCount) {
        return;
    }
    VariableEntry& variable = session->variables[index];
    if (variable.value == nullptr) {
        return;
    }
    if (wordNumber == 0) {
        wordNumber = session->triggerIndex != 0 ? session->triggerIndex : 1;
    }
    const char* from = nullptr;
    const char* to = nullptr;
    // With too few words the variable keeps its old value.
    if (!find_word(text, wordNumber, &from, &to)) {
        return;
    }
    size_t length = static_cast<size_t>(to - from);
    if (length > static_cast<size_t>(variable.capacity)) {
        length = static_cast<size_t>(variable.capacity);  // a value never passes its capacity
    }
    // The text may be the variable's own value, and memmove allows that overlap.
    std::memmove(variable.value, from, length);
    variable.value[length] = '\0';
}

long parse_number(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    while (is_blank(*text)) {
        ++text;
    }
    bool negative = *text == '-';
    if (negative) {
        ++text;
    }
    if (*text == '\0') {
        return 0;
    }
    DWORD magnitude = 0;
    // Checking after each digit keeps the magnitude at 65535 or less before the next
    // multiplication, so it cannot wrap. A blank after the sign or the digits makes the result 0.
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return 0;
        }
        magnitude = magnitude * 10 + static_cast<DWORD>(*text - '0');
        if (magnitude > 65535) {
            return 0;
        }
    }
    return negative ? -static_cast<long>(magnitude) : static_cast<long>(magnitude);
}

int next_random() {
    // The unsigned product wraps by design. From state 1 the next state is 2745024, and its upper
    // bits give 41 as the first draw.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

void reset_random() {
    randomState = 1;
}
