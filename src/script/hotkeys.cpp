/*
 * Turns the [HotKeys] section of a session's script file into entries of the session's hotkey
 * table. The section's key names are listed first, then each one's label is read and the name
 * looked up in KEY_NAMES, whose code is the index at which the label is stored.
 */
#include "script/hotkeys.h"

#include <strings.h>
#include <cstring>

#include "session/session.h"
#include "shell/program_buffers.h"

namespace {

constexpr WORD X = HOTKEY_EXTENDED;
constexpr WORD S = HOTKEY_SHIFT;

}  // namespace

// Codes double as table indexes: "s_f1" gives 0x200 | 0x70 = 0x270, and the largest, "s_f12",
// gives 0x27B. Names have at most five characters, since the field also holds the terminator.
const KeyName KEY_NAMES[] = {
    {"esc", 0x1B},       {"cntr", 0x0C},
    {"pgup", 0x21},      {"pgdn", 0x22},
    {"home", 0x24},      {"end", 0x23},
    {"left", 0x25},      {"right", 0x27},
    {"up", 0x26},        {"down", 0x28},
    {"ins", 0x2D},       {"del", 0x2E},
    {"x_pup", X | 0x21}, {"x_pdn", X | 0x22},
    {"x_hom", X | 0x24}, {"x_end", X | 0x23},
    {"x_lft", X | 0x25}, {"x_rgt", X | 0x27},
    {"x_up", X | 0x26},  {"x_dn", X | 0x28},
    {"x_ins", X | 0x2D}, {"x_del", X | 0x2E},
    {"x_ent", X | 0x0D}, {"num0", 0x60},
    {"num1", 0x61},      {"num2", 0x62},
    {"num3", 0x63},      {"num4", 0x64},
    {"num5", 0x65},      {"num6", 0x66},
    {"num7", 0x67},      {"num8", 0x68},
    {"num9", 0x69},      {"f1", 0x70},
    {"f2", 0x71},        {"f3", 0x72},
    {"f4", 0x73},        {"f5", 0x74},
    {"f6", 0x75},        {"f7", 0x76},
    {"f8", 0x77},        {"f9", 0x78},
    {"f10", 0x79},       {"f11", 0x7A},
    {"f12", 0x7B},       {"s_f1", S | 0x70},
    {"s_f2", S | 0x71},  {"s_f3", S | 0x72},
    {"s_f4", S | 0x73},  {"s_f5", S | 0x74},
    {"s_f6", S | 0x75},  {"s_f7", S | 0x76},
    {"s_f8", S | 0x77},  {"s_f9", S | 0x78},
    {"s_f10", S | 0x79}, {"s_f11", S | 0x7A},
    {"s_f12", S | 0x7B}, {"", 0},
};

bool load_hotkeys(Session* session) {
    // A null key asks for all key names, each ended by a NUL and the list by an empty name. The
    // loop walks them inside workBuffer, so labels must go to textBuffer.
    if (session->scriptPath == nullptr ||
        GetPrivateProfileString("HotKeys", nullptr, "", workBuffer,
                                static_cast<int>(WORK_BUFFER_SIZE), session->scriptPath) == 0) {
        return true;
    }
    for (const char* key = workBuffer; *key != '\0'; key += std::strlen(key) + 1) {
        // At most 16 characters of the label: the slot's size.
        if (GetPrivateProfileString("HotKeys", key, "", textBuffer, HOTKEY_LABEL_SIZE,
                                    session->scriptPath) == 0) {
            continue;
        }
        // Letter case is ignored; a name not in the table is skipped silently.
        for (const KeyName* entry = KEY_NAMES; entry->name[0] != '\0'; ++entry) {
            if (strcasecmp(entry->name, key) == 0) {
                lstrcpyn(session->hotkeys[entry->code], textBuffer, HOTKEY_LABEL_SIZE);
                break;
            }
        }
    }
    return true;
}
