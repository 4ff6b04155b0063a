// Where files named without a directory live.
#pragma once

#include <string>
#include <string_view>

namespace zirt::platform {

// The folder of the settings file: $XDG_CONFIG_HOME/zirt, or ~/.config/zirt when that variable is
// unset or not absolute. It is not created here.
std::string settings_directory();
// Makes the settings folder and any missing parents (mode 0700); whether it is then a folder.
bool make_settings_directory();

// True for the settings file's own name ("ZIRT.INI", in any letter case, with no directory).
bool is_settings_file_name(std::string_view name);

// The full path a profile file name stands for: the settings file's name in the settings folder,
// any other name against the current directory, "." and ".." folded. Empty when the name is empty.
std::string resolve_profile_path(std::string_view name);

// "." and ".." folded out of a path, relative paths first made absolute against the current
// directory; repeated slashes become one. Empty when the name is empty or the current directory
// cannot be found.
std::string full_path(std::string_view name);

}  // namespace zirt::platform
