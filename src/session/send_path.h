// The one way text leaves a session: sent to the host and the record file, and echoed.
#pragma once

#include "platform/api.h"

struct Session;

// Reserved values of send_line's `how` that can never be a real text.
inline const char* const ECHO_ONLY_COMMAND = reinterpret_cast<const char*>(~std::uintptr_t{0});
inline const char* const ECHO_ONLY_NOTICE = reinterpret_cast<const char*>(~std::uintptr_t{1});

// text null, how null: clears the output pane (unless it holds the focus).
// how null: sends text and CR LF, echoed as "<name>>> <text>".
// ECHO_ONLY_COMMAND / ECHO_ONLY_NOTICE: only echoed, as "<name>*> <text>" / "<name>!> <text>".
// how a file name: sends text exactly, echoed as "<name>*> <prefix>send <file>" between empty
// lines. Echoes are shown (and logged) only with echo_sends on; the session's password is shown
// as asterisks in their text part, and written as asterisks to the record file where it stands
// as a whole word. While telnet is on the host gets every 255 byte doubled; the record file gets
// the text as it is. While the host echoes, a sent line's echo is all asterisks.
void send_line(Session* session, const char* text, const char* how);

// After the last block of a file: the record file gets what the password masking held back of
// the end of the block (it could have been the start of the password, cut by the block's end).
void end_sent_file(Session* session);
