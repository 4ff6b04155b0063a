// Comparisons of NUL-terminated byte strings: less than zero, zero or more than zero as the first
// sorts before, equals or sorts after the second. lstrcmpi ignores the letter case of the ASCII
// letters; other bytes compare by value, as no code page's collation is modelled.
#pragma once

#include "platform/types.h"

int lstrcmp(LPCSTR first, LPCSTR second);
int lstrcmpi(LPCSTR first, LPCSTR second);
