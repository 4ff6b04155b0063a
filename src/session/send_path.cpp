#include "session/send_path.h"

#include <cstring>
#include <string>

#include "session/file_writes.h"
#include "session/host_telnet.h"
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

bool ends_word(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A copy of `text` with every occurrence of the password made as many asterisks.
std::string masked(const char* text, const Session* session) {
    std::string copy = text;
    size_t length = password_length(session);
    for (size_t at = length > 0 ? copy.find(session->password) : std::string::npos;
         at != std::string::npos; at = copy.find(session->password, at + length)) {
        copy.replace(at, length, length, '*');
    }
    return copy;
}

// The record file gets the sent bytes with the password as asterisks where it stands as a whole
// word (between blanks or line ends, or the start or end of what was sent), so that the secret
// is never stored in a file; every other byte is written as the host got it. A file is sent in
// blocks: what ends a block and may still be the password is held back until the next block (or
// the end of the file, `ends`) shows how the word goes on.
void write_record(Session* session, const char* text, size_t count, bool ends) {
    const char* password = session->password != nullptr ? session->password : "";
    size_t length = std::strlen(password);
    std::string data(session->recordHeld, static_cast<size_t>(session->recordHeldLength));
    data.append(text, count);
    session->recordHeldLength = 0;
    std::string out;
    out.reserve(data.size());
    size_t n = data.size();
    for (size_t i = 0; i < n;) {
        bool wordStart = i == 0 ? session->recordInWord == 0 : ends_word(data[i - 1]);
        size_t left = n - i;
        if (wordStart && length > 0 && left >= length &&
            std::memcmp(data.data() + i, password, length) == 0 &&
            (left == length ? ends : ends_word(data[i + length]))) {
            out.append(length, '*');
            i += length;
            continue;
        }
        if (wordStart && length > 0 && !ends && left <= length && left < RECORD_HELD_SIZE &&
            std::memcmp(data.data() + i, password, left) == 0) {
            std::memcpy(session->recordHeld, data.data() + i, left);
            session->recordHeldLength = static_cast<short>(left);
            n = i;
            break;
        }
        out += data[i++];
    }
    // Held bytes start a word; after the end of a line or file the next byte does too.
    bool inWord = false;
    if (session->recordHeldLength == 0 && !ends) {
        inWord = n > 0 ? !ends_word(data[n - 1]) : session->recordInWord != 0;
    }
    session->recordInWord = inWord ? 1 : 0;
    write_kept_file(session, KeptFile::recordFile, out.data(), static_cast<UINT>(out.size()));
}

void clear_output(Session* session) {
    if (!(session->mode & MODE_OUTPUT_FOCUSED)) {
        SendMessage(session->hwndOutput, EM_SETSEL, 1, MAKELPARAM(0, 0xFFFF));
        SendMessage(session->hwndOutput, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
    }
}

// `ends`: the text ends what is sent in one piece (a line, not a block of a file).
void send_text(Session* session, const char* text, bool ends) {
    size_t count = std::strlen(text);
    send_to_host(session, text, count);
    if (session->recordFile != 0) {
        write_record(session, text, count, ends);
    }
}

// The echo line is made in the scratch buffer and copied into display chunks at once. The mask
// covers the text part only (the line, command or notice; the file name of a send notice), never
// the character name, the markers, the prefix, "send" or the line ends. While the host echoes (a
// password, most likely) a sent line's text is all asterisks.
void echo(Session* session, const char* text, const char* how) {
    bool file = how != nullptr && !echo_only(how);
    std::string part = how == nullptr && session->hostEchoes ? std::string(std::strlen(text), '*')
                                                             : masked(file ? how : text, session);
    const char* name = session->characterName;
    const char* format = how == nullptr             ? "%s>> %s\r\n"
                         : how == ECHO_ONLY_COMMAND ? "%s*> %s\r\n"
                                                    : "%s!> %s\r\n";
    const char* line =
        file ? format_message("\r\n%s*> %ssend %s\r\n\r\n", name, cmd_prefix, part.c_str())
             : format_message(format, name, part.c_str());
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
        send_text(session, format_message("%s\r\n", text), true);
    } else if (!echo_only(how)) {
        send_text(session, text, false);
    }
    if (echo_sends != 0) {
        echo(session, text, how);
    }
}

void end_sent_file(Session* session) {
    if (session->recordFile != 0) {
        write_record(session, "", 0, true);
    }
    session->recordHeldLength = 0;
    session->recordInWord = 0;
}
