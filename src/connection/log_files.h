// The log-file and script-file dialogs, and the two ways the program opens a file it writes to:
// a log, which grows at its end, and a record file, which starts empty once the user agrees.
#pragma once

#include "platform/api.h"

struct Session;

// The kinds of file dialog choose_file runs: the frame's Open Log command (its menu id) and the
// Open dialog's Browse button.
inline constexpr int CHOOSE_LOG_FILE = 121;
inline constexpr int CHOOSE_SCRIPT_FILE = 125;

// Runs the save dialog for a log (starting from logFilePath, which gets the chosen path back, even
// when opening it then fails) and opens it with open_log_for_append; or the open dialog for a
// script (starting from and writing back requestScript) and opens it for reading. 0 when the user
// cancels, the file cannot be opened, or the kind is neither.
HFILE choose_file(int kind);

// Opens an existing file for writing at its end, or creates a missing one. 0 after the warning
// "Open LOG file failed" when neither works.
HFILE open_log_for_append(LPCSTR path);

// Creates the file empty. When it already exists, the user is asked "OK to overwrite file?" under
// the session's name first, and any answer but Yes gives 0 with the file untouched. 0, without a
// message, when it cannot be created. The question runs a modal loop: the caller keeps its own
// copy of `path` and holds the session across the call if it uses it afterwards.
HFILE create_file_confirmed(Session* session, LPCSTR path);
