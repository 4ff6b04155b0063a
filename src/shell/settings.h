// The settings file "ZIRT.INI": read once at start-up, written once at the normal end. In between
// the settings live in the program-wide values of program_state.h.
#pragma once

#include "platform/api.h"

// Reads every setting, with its default where the key is missing or empty. When host_addr is not
// this machine's address, writes the address there and shows the About box (first run, or the
// machine's address changed). Makes `sendFont`. Runs after Winsock start-up, before the frame.
void load_settings();
// Writes every setting but host_addr. A failed write is not reported.
void save_settings();

// Copies the first comma-separated field of source into destination (at most capacity - 1
// characters, the rest passed over) and returns the position behind the field and its comma.
// A field that begins with '"' or '\'' is quoted: it ends at the same quote followed by a comma,
// or at that quote as the last character, and the quotes are not copied; quotes elsewhere and
// commas inside are. An exhausted source gives an empty field.
// Example: "\"Lucida, Sans\",-12,0,5" gives "Lucida, Sans", the rest "-12,0,5".
LPCSTR next_field(LPCSTR source, LPSTR destination, int capacity);
