// Input events as one line of text each, so that a test compares a whole sequence of them at once
// and a failure shows what came.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/backend.h"

namespace zirt::testing {

// Keeps the bytes 0x20 to 0x7E and writes the rest as \xNN, so ESC [ A becomes \x1B[A. The
// backslash is escaped too, as \x5C, so that a literal "\x1B" in the input cannot be mistaken for
// an escape byte.
inline std::string printable(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, 0xC3 would be negative: it would pass for a control byte and print
        // as FFFFFFC3.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// Each name brings its own leading space, so the result can follow any text directly: Shift with
// Alt gives " Shift Alt", and no modifiers give nothing.
inline std::string modifier_names(std::uint8_t modifiers) {
    std::string names;
    names += (modifiers & display::MOD_SHIFT) ? " Shift" : "";
    names += (modifiers & display::MOD_CTRL) ? " Ctrl" : "";
    names += (modifiers & display::MOD_ALT) ? " Alt" : "";
    return names;
}

// A key with Shift held and the text A reads: key 0x41 Shift "A".
inline std::string describe(const display::InputEvent& event) {
    using display::InputKind;
    char head[64];
    switch (event.kind) {
        case InputKind::Key:
            std::snprintf(head, sizeof head, "key 0x%02X%s", event.key.virtualKey,
                          event.key.extended ? " extended" : "");
            return head + modifier_names(event.key.modifiers) + " \"" + printable(event.key.text) +
                   "\"";
        case InputKind::Mouse: {
            // Indexed by the enum values, so both tables must keep the order of the enumerators
            // and grow with them, or the lookup reads the wrong name or runs past the end.
            static const char* const ACTIONS[] = {"press", "release", "move", "wheel-up",
                                                  "wheel-down"};
            static const char* const BUTTONS[] = {"none", "left", "right", "middle"};
            std::snprintf(head, sizeof head, "mouse %s %s at %d,%d",
                          ACTIONS[static_cast<int>(event.mouse.action)],
                          BUTTONS[static_cast<int>(event.mouse.button)], event.mouse.column,
                          event.mouse.row);
            return head + modifier_names(event.mouse.modifiers);
        }
        case InputKind::Resize:
            std::snprintf(head, sizeof head, "resize %d x %d", event.size.columns, event.size.rows);
            return head;
        case InputKind::Paste:
            return "paste \"" + printable(event.pasted) + "\"";
        case InputKind::Drop:
            return "drop";
    }
    return "?";
}

// Joins the events with "; " in order of arrival; no events give an empty string.
inline std::string describe(const std::vector<display::InputEvent>& events) {
    std::string all;
    for (const display::InputEvent& event : events) {
        all += (all.empty() ? "" : "; ") + describe(event);
    }
    return all;
}

}  // namespace zirt::testing
