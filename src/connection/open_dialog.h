// The Open dialog: which character to play, on which host and port, with which script file. It
// fills the connection request that the new session window is made from, and keeps the characters
// played before in the section "Characters" of the settings file, one key per character:
//     Hero=,127.0.0.1,4000,hero.zrt
//     Mage=,mud.example.org,4000,mage.zrt,1
// (password, address, port, script, and 1 for TLS). The address is saved resolved, so a host name
// is looked up only once, except for a TLS character, whose certificate is checked against the
// name; the password field is always written empty, but one saved by an earlier version is still
// read. An entry without the fifth field (an older version's) means no TLS.
#pragma once

#include "platform/api.h"

// Runs "ZIRT_OPEN" over the frame. Confirmed with OK or New: when a session window of the
// requested character is open already, it is activated with a beep; otherwise the session window
// is made. Clears `autoOpen`. 1 when confirmed, 0 when cancelled or when the dialog cannot run.
int open_dialog();

BOOL open_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Fills the password, address, port and script fields and the TLS box (and their request values)
// from the entry
// of the character named in `requestCharacter`; a missing or empty entry leaves them as they are.
// Then selects the whole name.
void show_character(HWND dialog);
