// Triggers: patterns watched for in received lines, armed by scripts, and the session's one
// time-out timer.
#pragma once

#include <cstddef>

#include "platform/api.h"

struct Session;

inline constexpr int TRIGGER_NAME_SIZE = 17;  // 16 characters and the terminator
inline constexpr UINT TIMEOUT_TIMER_ID = 291;
// `expiry` values: 0 is disarmed, EXPIRY_NEVER armed without time-out, anything else armed until
// that time in units of 10 ms (see trigger_clock).
inline constexpr DWORD EXPIRY_NEVER = 0xFFFFFFFF;

struct TriggerEntry {
    char name[TRIGGER_NAME_SIZE];
    char label[TRIGGER_NAME_SIZE];  // run when the trigger fires; empty for none
    short patternLength;
    short matchCase;  // 0 ignores letter case
    DWORD expiry;
    HGLOBAL patternHandle;
    char* pattern;  // fixed when the script file is loaded
};

// `wait` (seconds from its argument, a time-out label or none) and `trigger` (seconds -1, no
// time-out label). An unknown name is told in a warning box captioned with it.
void arm_trigger(Session* session, const char* name, int seconds, const char* label,
                 const char* timeoutLabel);

// Fires the first trigger that matches the received line (leftmost position, then file order);
// false when the session is closing and the caller must stop. With `fresh` above 0 the bytes
// before it have been matched already: only a match that reaches past them counts. `fired`, when
// given, tells whether a trigger fired.
bool match_triggers(Session* session, char* line, std::size_t fresh = 0, bool* fired = nullptr);

// The time-out timer's callback.
void timeout_timer_proc(HWND hwnd, UINT message, UINT id, DWORD time);

// Releases the prefilter of the armed triggers (with the rest of the script data).
void free_armed_index(Session* session);
// Makes the (empty) prefilter for up to `triggers` triggers; false without memory.
bool make_armed_index(Session* session, int triggers);
