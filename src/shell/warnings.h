// Reporting to the user, formatting, and releasing global blocks: the small routines every part of
// the program uses.
#pragma once

#include "platform/api.h"

// A message box with no owner window: the other windows stay usable while it is open. Note the
// order: caption first.
void show_warning(LPCSTR caption, LPCSTR text);
// show_warning("Winsock", "<what> - Winsock Error: <WSAGetLastError() - 10000>").
void show_winsock_error(LPCSTR what);

// Formats %s (a text) and %d (a 16-bit signed number; the argument is an int) into the program's
// 40000-byte scratch buffer and returns it; "%%" is a percent sign, any other "%" is copied as it
// stands. The result is cut to the buffer rather than written past it. Every caller uses it at
// once and never keeps it: the next call overwrites it.
LPCSTR format_message(LPCSTR format, ...);

// Unlocks and frees a block when the handle is not 0; the caller's variable is not changed.
void free_global_block(HGLOBAL handle);
