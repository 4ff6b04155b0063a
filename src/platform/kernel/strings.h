// NUL-terminated byte strings. Comparisons: less than zero, zero or more than zero as the first
// sorts before, equals or sorts after the second. lstrcmpi ignores the letter case of the ASCII
// letters; other bytes compare by value, as no code page's collation is modelled.
#pragma once

#include "platform/types.h"

int lstrcmp(LPCSTR first, LPCSTR second);
int lstrcmpi(LPCSTR first, LPCSTR second);
// Copies at most size - 1 bytes of source and a terminator; nothing when size is 0.
LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int size);
