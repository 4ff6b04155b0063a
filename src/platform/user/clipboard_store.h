// The text the clipboard holds, inside the layer: the EDIT control's copy and paste and a paste
// from the terminal meet here.
#pragma once

#include <optional>
#include <string>

namespace zirt::platform::user {

void store_clipboard_text(std::string text);
std::optional<std::string> stored_clipboard_text();

}  // namespace zirt::platform::user
