#include "script/file_commands.h"

#include <strings.h>

#include <cstring>

#include "connection/log_files.h"
#include "platform/api.h"
#include "session/send_path.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

constexpr DWORD SEND_BUFFER_SIZE = 32767;
constexpr UINT SEND_BLOCK_SIZE = 1024;

// The name is compared in its fully qualified form, so that no spelling of the path ("./", "..")
// gets past the check, and without regard to letter case, as file names in scripts are.
bool names_record_file(const Session* session, const char* path) {
    if (session->recordFile == 0) {
        return false;
    }
    OFSTRUCT parsed{};
    parsed.cBytes = sizeof parsed;
    const char* qualified = OpenFile(path, &parsed, OF_PARSE) == 0 ? parsed.szPathName : path;
    return strcasecmp(qualified, session->recordFileName) == 0;
}

// A link (symbolic or hard) to the record file has a name of its own but is the same file: sending
// it would read what the sending appends to it, without end.
bool is_record_file(const Session* session, HFILE file) {
    return session->recordFile != 0 && zirt::platform::same_dos_file(file, session->recordFile);
}

// The session's log and the program's log get every echo of a sent block: sending either would
// read what the sending appends to it, without end.
bool is_log_file(const Session* session, HFILE file) {
    return (session->logFile != 0 && zirt::platform::same_dos_file(file, session->logFile)) ||
           (globalLogFile != 0 && zirt::platform::same_dos_file(file, globalLogFile));
}

void close_file(HFILE* file) {
    if (*file != 0) {
        _lclose(*file);
        *file = 0;
    }
}

// The overwrite question runs a modal loop: the session may have been closed meanwhile (the file
// is then closed again, as no one else would), or a `rec` of another script may have started a
// recording of its own, which gives way to the file the user has just agreed to.
void adopt_record_file(Session* session, HFILE file, const char* path) {
    if (file == 0) {
        return;
    }
    if (session->released) {
        _lclose(file);
        return;
    }
    close_file(&session->recordFile);
    std::strcpy(session->recordFileName, path);
    session->recordFile = file;
}

}  // namespace

void send_file(Session* session, const char* path) {
    if (names_record_file(session, path)) {
        show_warning("Send File", "Close record file first");
        return;
    }
    OFSTRUCT opened{};
    opened.cBytes = sizeof opened;
    HFILE file = OpenFile(path, &opened, OF_READ);
    if (file == HFILE_ERROR) {
        show_warning("Send File", "Could not open file");
        return;
    }
    if (is_record_file(session, file)) {
        _lclose(file);
        show_warning("Send File", "Close record file first");
        return;
    }
    if (is_log_file(session, file)) {
        _lclose(file);
        show_warning("Send File", "Close log file first");
        return;
    }
    HGLOBAL handle = 0;
    char* buffer = new_global_block(&handle, SEND_BUFFER_SIZE);
    if (buffer == nullptr) {
        _lclose(file);
        return;
    }
    _llseek(file, 0, FILE_BEGIN);
    // A read error ends the file as its end does. A block is text: it ends at a NUL it holds.
    for (UINT count = _lread(file, buffer, SEND_BLOCK_SIZE);
         count > 0 && count != static_cast<UINT>(HFILE_ERROR);
         count = _lread(file, buffer, SEND_BLOCK_SIZE)) {
        buffer[count] = '\0';
        send_line(session, buffer, path);
    }
    end_sent_file(session);
    free_global_block(handle);
    _lclose(file);
}

void record_command(Session* session, const char* name) {
    close_file(&session->recordFile);
    if (name == nullptr || *name == '\0') {
        return;
    }
    // A name whose full path does not fit recordFileName (127 characters) starts no recording:
    // cut short, it would name another file than the one recorded, and the send refusal would no
    // longer recognise the file being written.
    OFSTRUCT parsed{};
    parsed.cBytes = sizeof parsed;
    if (OpenFile(name, &parsed, OF_PARSE) == HFILE_ERROR) {
        session->recordFileName[0] = '\0';
        return;
    }
    std::strcpy(session->recordFileName, parsed.szPathName);
    hold_session(session);
    adopt_record_file(session, create_file_confirmed(session, parsed.szPathName),
                      parsed.szPathName);
    release_session(session);
}

void log_command(Session* session, const char* name) {
    close_file(&session->logFile);
    if (name == nullptr || *name == '\0') {
        return;
    }
    // Only a failure shows a box (and lets other code run); a file is had without one, so storing
    // it cannot meet a session closed or changed meanwhile.
    HFILE file = open_log_for_append(name);
    if (file != 0) {
        session->logFile = file;
    }
}
