// The commands of the script language, each reading its arguments from the command's cursor and
// yielding the stop flag.
#pragma once

struct Session;

using CommandProc = bool (*)(Session* session, char** cursor);

// The command of a keyword (letter case ignored), or null for an unknown one.
CommandProc find_command(const char* keyword);
