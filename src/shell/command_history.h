// The lines submitted from a session's input pane, newest last, for stepping back through them into
// the pane. Kept in memory only, in one block that the Session owns from its first submitted line
// to destroy_session: at most HISTORY_LINES lines and HISTORY_BYTES of text, the oldest dropped
// first. A line repeated right after itself is kept once; an empty line and a line typed while the
// host has turned its echo off (a password) are never kept.
#pragma once

#include "platform/api.h"

struct Session;

inline constexpr int HISTORY_LINES = 500;
inline constexpr DWORD HISTORY_BYTES = 128 * 1024;

struct CommandHistory {
    short count;                // lines kept
    short back;                 // 0: the pane shows what is being typed; n: the nth newest line
    DWORD used;                 // bytes of `text` in use
    DWORD ends[HISTORY_LINES];  // where each line's terminator ends, oldest first
    HGLOBAL draftHandle;        // what was being typed when stepping back began
    char* draft;
    char text[HISTORY_BYTES];  // the lines, each with its terminator, oldest first
};

// Keeps a submitted line (see above) and ends any stepping: the next step back starts from the
// newest line.
void remember_line(Session* session, const char* line);

// One line older (`older`) or newer into the input pane, its caret at the end; stepping newer
// than the newest line gives back what was being typed. False, with the pane left alone, when
// there is no line in that direction.
bool step_history(Session* session, bool older);

// Releases the history; destroy_session calls it.
void free_history(Session* session);
