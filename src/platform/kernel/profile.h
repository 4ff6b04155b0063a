// Private profile files: text files of [Section] headers and key=value lines.
//
// Sections and keys are found without regard to ASCII letter case; keys come back in file order.
// "ZIRT.INI" named without a directory is the settings file in the settings folder; every other
// name resolves against the current directory. The parsing rules and the cache are described at
// the top of profile.cpp.
#pragma once

#include "platform/types.h"

// With a key: its value, cut to size - 1 characters, or the default when the key is missing;
// returns the characters placed, without the terminator. With a null key: the section's key names
// in file order, each terminated, the list ended by one more terminator; the names that do not fit
// whole are left out; returns the characters placed without the final terminator, 0 when the
// section is missing or empty. With a null section: the same listing of the file's section names.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName);

// The value as a decimal integer (blanks, an optional sign, digits up to the first other
// character; 0 when there are none), or the default when the key is missing or its value is empty.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);

// Creates the file, the section and the key as needed, or replaces the key's value; a null value
// removes the key, a null key the whole section. Every other line of the file is kept as it was.
// The file is replaced atomically. FALSE when the file cannot be written, or when a name or the
// value would change the file's structure (a line break, a key with "=", a section with "]").
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

namespace zirt::platform {

// True when the file is there but is not read as a profile: not a regular file, too large (over
// 16 MiB) or unreadable. Lookups in it then give their defaults and writes to it are refused.
bool profile_file_refused(LPCSTR fileName);

// Ends the profile cache's turn: the next lookup of each file looks at it on disk again. Called by
// the message loop at each turn and by every write of this process to a file (see profile.cpp).
void begin_profile_turn();

// Test seam: forgets every parsed file, so that the next call reads from disk.
void clear_profile_cache();

// Test seam: called by every write once its temporary file is complete, just before the rename.
void set_profile_rename_seam(void (*seam)());

// Removes the temporary file of a write under way, with unlink() alone: for the fatal-signal path.
void remove_profile_temporary_from_signal();

}  // namespace zirt::platform
