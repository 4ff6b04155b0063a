// Reporting to the user, formatting, and releasing global blocks: the small routines every part of
// the program uses.
#pragma once

#include "platform/api.h"

// A message box with no owner window: the other windows stay usable while it is open. Note the
// order: caption first.
void show_warning(LPCSTR caption, LPCSTR text);
// show_warning("Winsock", "<what> - Winsock Error: <WSAGetLastError() - 10000>").
void show_winsock_error(LPCSTR what);

// Formats %s (a text), %d (a 16-bit signed number; the argument is an int) and %ld (a 32-bit
// signed number, a LONG) into the program's
// 40000-byte scratch buffer and returns it; "%%" is a percent sign, any other "%" is copied as it
// stands. The result is cut to the buffer rather than written past it. Every caller uses it at
// once and never keeps it: the next call overwrites it.
LPCSTR format_message(LPCSTR format, ...);

// Unlocks and frees a block when the handle is not 0; the caller's variable is not changed.
void free_global_block(HGLOBAL handle);
// A zero-filled moveable block of `size` bytes, locked; null, with *handle 0, when it cannot be
// had.
char* new_global_block(HGLOBAL* handle, DWORD size);
// A new block holding `text` and its terminator, exactly as long as that; null as above.
char* copy_to_global_block(HGLOBAL* handle, const char* text);
