/*
 * Compares and copies strings byte by byte, without consulting the locale.
 */
#include "platform/kernel/strings.h"

#include <cstring>

namespace {

unsigned char folded(char c) {
    // Unsigned, so bytes from 0x80 up sort after ASCII.
    auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}  // namespace

int lstrcmp(LPCSTR first, LPCSTR second) {
    return std::strcmp(first, second);
}

int lstrcmpi(LPCSTR first, LPCSTR second) {
    for (;; ++first, ++second) {
        int difference = folded(*first) - folded(*second);
        // With no difference, a NUL in first means second ended too.
        if (difference != 0 || *first == '\0') {
            return difference;
        }
    }
}

LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int size) {
    if (size <= 0) {
        return destination;
    }
    // Size 4 and "abcdef" give "abc" and the NUL.
    int i = 0;
    for (; i < size - 1 && source[i] != '\0'; ++i) {
        destination[i] = source[i];
    }
    destination[i] = '\0';
    return destination;
}
