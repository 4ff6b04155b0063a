// The text the clipboard holds, inside the layer: the EDIT control's copy and paste, the clipboard
// functions and a paste from the terminal meet here.
#pragma once

#include <optional>
#include <string>

namespace zirt::platform::user {

enum class ClipboardSource : unsigned char { Program, Terminal };

// Text the program stores is handed on to the display backend (the terminal's clipboard); text
// that came from the terminal is not handed back.
void store_clipboard_text(std::string text, ClipboardSource source = ClipboardSource::Program);
// Empty: nothing on the clipboard.
void clear_clipboard_text();
std::optional<std::string> stored_clipboard_text();
// Changes each time the text is stored or cleared, so that a holder of a copy can tell it is old.
unsigned clipboard_generation();

void reset_clipboard();

}  // namespace zirt::platform::user
