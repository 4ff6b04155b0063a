// Keys bound to labels by the [HotKeys] section of a script file.
#pragma once

#include "platform/api.h"

struct Session;

// A key code: the virtual-key code, plus 0x100 for an extended key, plus 0x200 with Shift.
inline constexpr WORD HOTKEY_EXTENDED = 0x100;
inline constexpr WORD HOTKEY_SHIFT = 0x200;

struct KeyName {
    char name[6];
    WORD code;
};

// The names a script file can bind, in table order, ended by an entry with an empty name.
extern const KeyName KEY_NAMES[];

// Fills the session's hotkey table from its script file; always true.
bool load_hotkeys(Session* session);
