// The program-wide buffers, allocated once at start-up as zero-filled moveable global blocks and
// locked for the whole run. Texts that pass through them are read at once and copied before
// anything can run another script.
#pragma once

#include "platform/api.h"

inline constexpr int REQUEST_STRING_SIZE = 128;
inline constexpr DWORD REQUEST_BLOCK_SIZE = 6 * REQUEST_STRING_SIZE;
// The result buffer holds the longest value a token can have whole: a variable's capacity is a
// signed 16-bit count and a received line (TRIGGER_LINE) fills at most the 32767-byte line buffer.
inline constexpr DWORD RESULT_BUFFER_SIZE = 32768;
inline constexpr DWORD WORK_BUFFER_SIZE = 32759;
inline constexpr DWORD SCRATCH_BUFFER_SIZE = 40000;
inline constexpr DWORD TEXT_BUFFER_SIZE = 1024;

// Where evaluate_token delivers the values of built-in names and variables.
extern char* resultBuffer;
// The request block's six strings.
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

// The five buffers, in the order result, request block, work, scratch, text. False (the failure
// box has been shown and everything released) when one cannot be had.
bool allocate_program_buffers();
// Frees the text, scratch and work buffers, the request block and the result buffer, in this
// order; every pointer into them becomes null.
void free_program_buffers();
