/*
 * Writes session text to one of three kept files; a KeptFile value selects the handle's slot, two
 * in the session and one global. A slot of 0 means no open file, and writes to it are dropped. A
 * short write zeroes the slot, which keeps the notice from repeating.
 */
#include "session/file_writes.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"

namespace {

HFILE* handle_of(Session* session, KeptFile which) {
    switch (which) {
        case KeptFile::sessionLog:
            return &session->logFile;
        case KeptFile::recordFile:
            return &session->recordFile;
        case KeptFile::programLog:
            break;
    }
    // One slot for the whole program: after a failure only the session that was writing shows the
    // notice.
    return &globalLogFile;
}

const char* failure_text(KeptFile which) {
    switch (which) {
        case KeptFile::sessionLog:
            return "Log file write failed";
        case KeptFile::recordFile:
            return "Record file write failed";
        case KeptFile::programLog:
            break;
    }
    return "Program log file write failed";
}

// Built here rather than in the scratch buffer: the text being written may be in it.
void tell_once(Session* session, KeptFile which, int error) {
    std::string line = std::string(session->characterName) + "!> " + failure_text(which);
    if (error != 0) {
        line += std::string(" (") + std::strerror(error) + ")";
    }
    line += which == KeptFile::recordFile ? " - recording stopped\r\n" : " - file closed\r\n";
    display_text(session, line.c_str(), false);
}

}  // namespace

void write_kept_file(Session* session, KeptFile which, const char* bytes, UINT count) {
    HFILE* file = handle_of(session, which);
    if (*file == 0 || count == 0) {
        return;
    }
    // A short write need not set errno; if it stays 0, the notice leaves out the reason in
    // parentheses.
    errno = 0;
    if (_lwrite(*file, bytes, count) == count) {
        return;
    }
    // Saved now because _lclose can change errno.
    int error = errno;
    _lclose(*file);
    *file = 0;
    tell_once(session, which, error);
}
