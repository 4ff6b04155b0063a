/*
 * Turns profile file names into absolute paths by editing text, reading only the environment and
 * the current directory; symbolic links are not followed. resolve_profile_path sends the settings
 * file's name to settings_directory and every other name to full_path, which also folds the
 * settings folder itself. An unknown current directory comes back as an empty string, so callers
 * must test for it.
 */
#include "platform/kernel/settings_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zirt::platform {
namespace {

constexpr std::string_view SETTINGS_FILE_NAME = "ZIRT.INI";

std::string current_directory() {
    std::vector<char> buffer(256);
    // getcwd reports ERANGE when the buffer is too small, so the size doubles from 256 bytes; 2
    // MiB is the last size tried.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool is_absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

}  // namespace

std::string settings_directory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (is_absolute(config)) {
        return full_path(std::string(config) + "/zirt");
    }
    const char* home = std::getenv("HOME");
    // Without an absolute HOME this gives "/.config/zirt", so the result is absolute in each case
    // and make_settings_directory can count on a leading slash.
    return full_path(std::string(is_absolute(home) ? home : "") + "/.config/zirt");
}

bool make_settings_directory() {
    std::string path = settings_directory();
    // The search starts at 1 to skip the root slash: "/home/u/.config" makes "/home", "/home/u",
    // then the whole path, when slash is npos.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so the last component still
    // has to be checked.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_settings_file_name(std::string_view name) {
    return name.size() == SETTINGS_FILE_NAME.size() &&
           strncasecmp(name.data(), SETTINGS_FILE_NAME.data(), name.size()) == 0;
}

std::string resolve_profile_path(std::string_view name) {
    if (is_settings_file_name(name)) {
        return settings_directory() + "/" + std::string(SETTINGS_FILE_NAME);
    }
    return full_path(name);
}

std::string full_path(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    std::string joined;
    if (name.front() != '/') {
        joined = current_directory();
        if (joined.empty()) {
            return {};
        }
        joined += '/';
    }
    joined += name;

    // Fold the components; ".." at the root stays at the root, as it does on disk.
    std::vector<std::string_view> parts;
    // The parts are views into joined, which must stay unchanged until the result is built.
    // "/a/./b//../c" leaves "a" and "c", giving "/a/c".
    std::string_view rest = joined;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty()) {
        return "/";
    }
    std::string result;
    for (std::string_view part : parts) {
        result += '/';
        result += part;
    }
    return result;
}

}  // namespace zirt::platform
