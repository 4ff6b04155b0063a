// Sending a file to the host, and the session's record file and log file: the bodies of the `send`,
// `rec` and `log` commands and of a file dropped on the input pane.
#pragma once

struct Session;

// Sends the file's bytes as they are, in blocks of at most 1024, each block echoed as a send
// notice naming the file. Refused with a warning while the file is the session's record file
// (which would otherwise grow while it is read), or when it cannot be opened. Nothing else runs
// while the blocks are sent.
void send_file(Session* session, const char* path);

// `rec` and `log` with their file name already evaluated: each first closes the session's current
// file, then, when the name is neither null nor empty, opens the new one. `rec` asks before it
// overwrites an existing file; `log` appends. The name is read before anything can run another
// script, so it may be one of the program-wide buffers.
void record_command(Session* session, const char* name);
void log_command(Session* session, const char* name);
