// Running script code: a label's line from the script file or a line given as text, cut into
// commands at the semicolons outside quotes. Every run yields a stop flag: true ends every
// enclosing line up to the outermost caller.
#pragma once

struct Session;

// Runs nested deeper than this (through do and if) end with the notice "Scripts nested too
// deeply!" and the stop flag, so a label that runs itself ends instead of exhausting the stack.
inline constexpr int MAX_SCRIPT_NESTING = 200;

// The line under `label` in the [Scripts] section of the session's script file; "break" stops
// without looking.
bool run_label(Session* session, const char* label);
// A line of commands, run from a private copy (commands cut their text up in place, and the
// source is often a shared buffer that the commands overwrite).
bool run_command_line(Session* session, const char* line);
// One command; its text is writable and cut up while its arguments are read.
bool execute_command(Session* session, char* command);
// Moves *cursor to an if-command's else-part and returns the then-part (null when nothing is
// left): the then-part ends at the first "else " anywhere, quotes or not.
char* split_else(char** cursor);
