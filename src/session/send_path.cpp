#include "session/send_path.h"

#include <cstring>

#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

bool echo_only(const char* how) {
    return how == ECHO_ONLY_COMMAND || how == ECHO_ONLY_NOTICE;
}

size_t password_length(const Session* session) {
    return session->password != nullptr ? std::strlen(session->password) : 0;
}

// Every occurrence of the password in `text` becomes as many asterisks, in place.
void mask_in_place(char* text, const Session* session) {
    size_t length = password_length(session);
    if (length == 0) {
        return;
    }
    for (char* at = std::strstr(text, session->password); at != nullptr;
         at = std::strstr(at + length, session->password)) {
        std::memset(at, '*', length);
    }
}

// The record file gets the sent bytes with the password masked, so that the secret is never
// stored in a file; `text` itself is left as it is.
void write_record(Session* session, const char* text, size_t count) {
    size_t length = password_length(session);
    size_t written = 0;
    for (size_t at = 0; length > 0 && at + length <= count;) {
        if (std::memcmp(text + at, session->password, length) != 0) {
            ++at;
            continue;
        }
        _lwrite(session->recordFile, text + written, static_cast<UINT>(at - written));
        for (size_t i = 0; i < length; ++i) {
            _lwrite(session->recordFile, "*", 1);
        }
        at += length;
        written = at;
    }
    _lwrite(session->recordFile, text + written, static_cast<UINT>(count - written));
}

void clear_output(Session* session) {
    if (!(session->mode & MODE_OUTPUT_FOCUSED)) {
        SendMessage(session->hwndOutput, EM_SETSEL, 1, MAKELPARAM(0, 0xFFFF));
        SendMessage(session->hwndOutput, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
    }
}

void send_text(Session* session, const char* text) {
    size_t count = std::strlen(text);
    if (session->socket != -1) {
        send(static_cast<SOCKET>(session->socket), text, static_cast<int>(count), 0);
    }
    if (session->recordFile != 0) {
        write_record(session, text, count);
    }
}

// The echo line is made in the scratch buffer and copied into display chunks at once; the mask
// covers the text part only, after the character name.
void echo(Session* session, const char* text, const char* how) {
    const char* format = how == nullptr             ? "%s>> %s\r\n"
                         : how == ECHO_ONLY_COMMAND ? "%s*> %s\r\n"
                         : how == ECHO_ONLY_NOTICE  ? "%s!> %s\r\n"
                                                    : "\r\n%s*> %ssend %s\r\n\r\n";
    const char* second = how == nullptr || echo_only(how) ? text : cmd_prefix;
    auto* line = const_cast<char*>(format_message(format, session->characterName, second, how));
    size_t name = std::strlen(session->characterName) + (echo_only(how) || how == nullptr ? 0 : 2);
    mask_in_place(line + name, session);
    display_text(session, line, false);
}

}  // namespace

void send_line(Session* session, const char* text, const char* how) {
    if (text == nullptr) {
        if (how == nullptr) {
            clear_output(session);
        }
        return;
    }
    if (how == nullptr) {
        send_text(session, format_message("%s\r\n", text));
    } else if (!echo_only(how)) {
        send_text(session, text);
    }
    if (echo_sends != 0) {
        echo(session, text, how);
    }
}
