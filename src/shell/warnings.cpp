/*
 * Shows message boxes, formats text into the program-wide scratch buffer and manages locked global
 * blocks. show_winsock_error passes the result of format_message straight to show_warning, because
 * the next formatting overwrites it. Blocks from new_global_block or copy_to_global_block stay
 * locked until free_global_block gets their handle.
 */
#include "shell/warnings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "shell/program_buffers.h"

namespace {

// Appends to the scratch buffer without passing its end.
struct Output {
    char* text;
    size_t used;
    size_t capacity;

    void put(const char* bytes, size_t count) {
        // One byte is held back for the terminator, so `used` never passes capacity - 1 and this
        // subtraction cannot wrap below zero.
        size_t room = capacity - 1 - used;
        size_t taken = count < room ? count : room;
        std::memcpy(text + used, bytes, taken);
        used += taken;
    }
};

}  // namespace

void show_warning(LPCSTR caption, LPCSTR text) {
    MessageBox(0, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

void show_winsock_error(LPCSTR what) {
    show_warning("Winsock",
                 format_message("%s - Winsock Error: %d", what, WSAGetLastError() - 10000));
}

// The text is made in a staging area and then copied into the scratch buffer, so that an argument
// that is itself the scratch buffer (a result passed on) is read whole before it is overwritten.
LPCSTR format_message(LPCSTR format, ...) {
    static char staging[SCRATCH_BUFFER_SIZE];
    Output out{staging, 0, SCRATCH_BUFFER_SIZE};
    va_list arguments;
    va_start(arguments, format);
    for (const char* at = format; *at != '\0'; ++at) {
        // A lone percent sign at the very end is copied here, so the branches below never step
        // past the terminator.
        if (at[0] != '%' || at[1] == '\0') {
            out.put(at, 1);
        } else if (at[1] == 's') {
            const char* text = va_arg(arguments, const char*);
            text = text != nullptr ? text : "";
            out.put(text, std::strlen(text));
            ++at;
        } else if (at[1] == 'd') {
            // After the cut to 16 bits the longest result is "-32768", six characters and a
            // terminator; an argument of 40000 comes out as -25536.
            char number[8];
            int length = std::snprintf(number, sizeof number, "%d",
                                       static_cast<short>(va_arg(arguments, int)));
            out.put(number, static_cast<size_t>(length));
            ++at;
        } else if (at[1] == 'l' && at[2] == 'd') {
            char number[16];
            int length = std::snprintf(number, sizeof number, "%ld",
                                       static_cast<long>(va_arg(arguments, LONG)));
            out.put(number, static_cast<size_t>(length));
            at += 2;
        } else if (at[1] == '%') {
            out.put("%", 1);
            ++at;
        } else {
            // Only the percent sign is copied and no argument is taken; the letter after it
            // follows on the next turn as plain text.
            out.put(at, 1);
        }
    }
    va_end(arguments);
    staging[out.used] = '\0';
    std::memcpy(scratchBuffer, staging, out.used + 1);
    return scratchBuffer;
}

void free_global_block(HGLOBAL handle) {
    if (handle != 0) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
}

char* new_global_block(HGLOBAL* handle, DWORD size) {
    *handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* block = static_cast<char*>(GlobalLock(*handle));
    if (block == nullptr) {
        GlobalFree(*handle);
        *handle = 0;
    }
    return block;
}

char* copy_to_global_block(HGLOBAL* handle, const char* text) {
    size_t length = std::strlen(text);
    char* copy = new_global_block(handle, static_cast<DWORD>(length + 1));
    if (copy != nullptr) {
        // The terminator needs no copying: the block is one byte longer than the text and already
        // zero-filled.
        std::memcpy(copy, text, length);
    }
    return copy;
}
