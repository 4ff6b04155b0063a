#include "shell/command_line.h"

#include <cstring>

#include "shell/program_buffers.h"
#include "shell/program_state.h"

namespace {

constexpr char PASSWORD_MASK = '*';

// The request string a switch letter names, or null for any other letter.
char* switch_target(char letter) {
    switch (letter) {
        case 'A':
        case 'a':
            return requestAddress;
        case 'N':
        case 'n':
            return requestPort;
        case 'S':
        case 's':
            return requestScript;
        case 'C':
        case 'c':
            return requestCharacter;
        case 'P':
        case 'p':
            return requestPassword;
        default:
            return nullptr;
    }
}

char* first_empty_position() {
    char* order[] = {requestAddress, requestPort, requestScript, requestCharacter, requestPassword};
    for (char* string : order) {
        if (string[0] == '\0') {
            return string;
        }
    }
    return nullptr;
}

size_t value_length(const char* value) {
    const char* space = std::strchr(value, ' ');
    return space != nullptr ? static_cast<size_t>(space - value) : std::strlen(value);
}

// Stores the value (cut to the string's size) into target, when there is one, and returns the
// position behind the value and the one space that may follow it.
char* take_value(char* value, char* target) {
    size_t length = value_length(value);
    if (target != nullptr) {
        size_t kept = length < REQUEST_STRING_SIZE - 1 ? length : REQUEST_STRING_SIZE - 1;
        std::memcpy(target, value, kept);
        target[kept] = '\0';
        if (target == requestPassword) {
            std::memset(value, PASSWORD_MASK, length);
        }
    }
    char* behind = value + length;
    return *behind == ' ' ? behind + 1 : behind;
}

// At a "-" or "/" followed by a character: returns where reading goes on.
char* read_switch(char* at) {
    char letter = at[1];
    if (letter == 'D' || letter == 'd') {
        debugMode = 1;
        return at + 2;
    }
    if (letter == 'T' || letter == 't') {
        requestTls = 1;
        return at[2] == '=' ? take_value(at + 3, nullptr) : at + 2;
    }
    if (at[2] != '=') {
        return at + 2;
    }
    char* target = switch_target(letter);
    if (target != nullptr) {
        autoOpen = 1;
    }
    return take_value(at + 3, target);
}

// "-x..." is always a switch; "/x" only alone or as "/x=value", so that an absolute path such as
// "/home/me/hero.zrt" is the word it is rather than the switch "/h".
bool starts_switch(const char* at) {
    if (at[1] == '\0' || (at[0] != '-' && at[0] != '/')) {
        return false;
    }
    return at[0] == '-' || at[2] == '\0' || at[2] == ' ' || at[2] == '=';
}

char* read_positional(char* at) {
    char* target = first_empty_position();
    if (target == requestPort) {
        autoOpen = 1;
    }
    return take_value(at, target);
}

// What is left unread (after -D or a ";") takes nothing, but a password given there is as secret
// as one that was read: each "-P=" or "/P=" value is masked too.
void mask_unread_passwords(char* at) {
    while (*at != '\0') {
        bool word = at[0] == '-' || at[0] == '/';
        if (word && (at[1] == 'P' || at[1] == 'p') && at[2] == '=') {
            size_t length = value_length(at + 3);
            std::memset(at + 3, PASSWORD_MASK, length);
            at += 3 + length;
        } else {
            at += value_length(at);
        }
        at += *at == ' ' ? 1 : 0;
    }
}

}  // namespace

void parse_command_line(LPSTR text) {
    char* request[] = {requestAddress, requestPort, requestScript, requestCharacter,
                       requestPassword};
    for (char* string : request) {
        string[0] = '\0';
    }
    debugMode = 0;
    requestTls = 0;
    char* at = text;
    while (*at != '\0' && *at != ';' && debugMode == 0) {
        if (*at == ' ') {
            ++at;
        } else if (starts_switch(at)) {
            at = read_switch(at);
        } else {
            at = read_positional(at);
        }
    }
    mask_unread_passwords(at);
}
