// The program-wide buffers, allocated once at start-up as zero-filled moveable global blocks and
// locked for the whole run. Texts that pass through them are read at once and copied before
// anything can run another script.
#pragma once

#include "platform/api.h"

inline constexpr int REQUEST_STRING_SIZE = 128;
inline constexpr DWORD REQUEST_BLOCK_SIZE = 7 * REQUEST_STRING_SIZE;
inline constexpr DWORD WORK_BUFFER_SIZE = 32759;
inline constexpr DWORD SCRATCH_BUFFER_SIZE = 40000;
inline constexpr DWORD TEXT_BUFFER_SIZE = 1024;

// The request block's seven strings.
extern char* resultBuffer;
extern char* requestCharacter;
extern char* requestPassword;
extern char* requestAddress;
extern char* requestPort;
extern char* requestScript;
extern char* logFilePath;

extern char* workBuffer;
extern char* scratchBuffer;
extern char* textBuffer;

// A zero-filled moveable block of `size` bytes, its handle stored in *handle, locked. When no
// pointer results, the start-up clean-up runs with the "Insufficient memory" box and the result
// is null. For start-up only.
char* alloc_global_block(HGLOBAL* handle, DWORD size);

// The four buffers, in the order request block, work, scratch, text. False (the failure box has
// been shown and everything released) when one cannot be had.
bool allocate_program_buffers();
// Frees the text, scratch and work buffers and the request block, in this order; every pointer
// into them becomes null.
void free_program_buffers();
