// Trigger matching on received lines.
#pragma once

struct Session;

// Matches a received line against the session's armed triggers and runs the one that fires;
// false when the session is closing and the caller must stop.
bool match_triggers(Session* session, char* line);
