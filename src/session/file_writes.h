// Writes of a session's text to the files that keep it: its log, its record file and the
// program-wide log. A write that fails (a full disk, a file size limit, a file system gone
// read-only) closes that file and the session says so once, as a notice line in its output pane;
// the session goes on. A later `log`, `rec` or Open Log starts a file afresh.
#pragma once

#include "platform/api.h"

struct Session;

enum class KeptFile { sessionLog, recordFile, programLog };

void write_kept_file(Session* session, KeptFile which, const char* bytes, UINT count);
