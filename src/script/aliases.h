// Aliases: the [Aliases] section of a script file, `name=label`. A typed line (not a command line)
// whose first word is an alias name, letter case ignored, runs the label instead of being sent;
// the line is echoed as a command line is, and the label finds the line in ALIAS_LINE and the text
// after its first word in ALIAS_ARGS. Only typed lines are looked at: what a label sends is sent,
// so an alias never expands itself.
#pragma once

#include "platform/api.h"

struct Session;

inline constexpr int ALIAS_NAME_SIZE = 17;  // 16 characters and the terminator

struct AliasEntry {
    char name[ALIAS_NAME_SIZE];
    char label[ALIAS_NAME_SIZE];  // empty: the name declares no alias
};

// Loads one [Aliases] key into the entry (the script file's loader calls it for each key).
bool load_alias(Session* session, const char* key, AliasEntry* alias);

// Runs the alias of a typed line: echoes the line, stores ALIAS_LINE and ALIAS_ARGS and runs the
// label. False, with nothing done, when the line's first word is no alias; the caller sends it.
bool run_alias(Session* session, const char* line);

// Releases the aliases and the stored line (with the rest of the script data).
void free_aliases(Session* session);
