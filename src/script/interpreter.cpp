#include "script/interpreter.h"

#include <strings.h>
#include <cstring>

#include "platform/api.h"
#include "script/commands.h"
#include "session/send_path.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/warnings.h"

namespace {

// How deeply runs are nested right now; program-wide, since a nested run of any session uses the
// same stack.
int nesting = 0;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Runs the pieces of `line` between semicolons outside quotes until one of them stops. A session
// that started closing meanwhile (a dialog let its window be closed) runs nothing more.
bool run_pieces(Session* session, char* line) {
    bool quoted = false;
    char* piece = line;
    for (char* at = line;; ++at) {
        if (*at == '"') {
            quoted = !quoted;
        } else if ((*at == ';' && !quoted) || *at == '\0') {
            bool last = *at == '\0';
            *at = '\0';
            if (execute_command(session, piece) || is_closing(session)) {
                return true;
            }
            if (last) {
                return false;
            }
            piece = at + 1;
        }
    }
}

}  // namespace

bool run_label(Session* session, const char* label) {
    if (label == nullptr) {
        return false;
    }
    if (strcasecmp(label, "break") == 0) {
        return true;
    }
    if (session->scriptPath == nullptr || label[0] == '\0') {
        return false;
    }
    if (GetPrivateProfileString("Scripts", label, "", textBuffer, TEXT_BUFFER_SIZE,
                                session->scriptPath) == 0) {
        return false;
    }
    return run_command_line(session, textBuffer);
}

bool run_command_line(Session* session, const char* line) {
    if (line == nullptr || line[0] == '\0') {
        return false;
    }
    if (nesting >= MAX_SCRIPT_NESTING) {
        send_line(session, "Scripts nested too deeply!", ECHO_ONLY_NOTICE);
        return true;
    }
    HGLOBAL handle = 0;
    char* copy = copy_to_global_block(&handle, line);
    if (copy == nullptr) {
        return false;
    }
    // Held for the run, so that every level can still read the closing flag after a dialog in
    // which the session window was closed.
    hold_session(session);
    ++nesting;
    bool stop = std::strncmp(copy, "if", 2) == 0 ? execute_command(session, copy)
                                                 : run_pieces(session, copy);
    --nesting;
    release_session(session);
    free_global_block(handle);
    return stop;
}

bool execute_command(Session* session, char* command) {
    while (is_blank(*command)) {
        ++command;
    }
    if (*command == '\0') {
        return false;
    }
    char* cursor = command;
    while (*cursor != '\0' && !is_blank(*cursor) && *cursor != '(') {
        ++cursor;
    }
    if (*cursor != '\0') {
        *cursor++ = '\0';
    }
    CommandProc command_proc = find_command(command);
    if (command_proc == nullptr) {
        send_line(session, "Unknown command!", ECHO_ONLY_NOTICE);
        return false;
    }
    return command_proc(session, &cursor);
}

char* split_else(char** cursor) {
    char* at = *cursor;
    while (is_blank(*at)) {
        ++at;
    }
    if (*at == '\0') {
        return nullptr;
    }
    for (char* search = at; *search != '\0'; ++search) {
        if (strncasecmp(search, "else ", 5) == 0) {
            *search = '\0';
            *cursor = search + 5;
            return at;
        }
    }
    *cursor = at + std::strlen(at);
    return at;
}
