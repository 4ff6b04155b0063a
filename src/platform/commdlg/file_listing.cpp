/*
 * Turns filter text, folder contents and typed names into what a file dialog can list or open. The
 * patterns that parse_filter cuts out suit list_folder, which passes the names of regular files
 * through matches_patterns to the glob matcher. resolve_path works on text alone, while
 * with_default_extension probes the disk. No state is kept between calls, and disk errors land in
 * an error_code instead of being thrown.
 */
#include "platform/commdlg/file_listing.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace zirt::platform::commdlg {
namespace {

namespace fs = std::filesystem;

char fold(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Iterative glob with the last "*" as the only backtracking point.
bool matches(std::string_view name, std::string_view pattern) {
    if (pattern == "*.*") {
        return true;
    }
    size_t n = 0;
    size_t p = 0;
    size_t star = std::string_view::npos;
    size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++n;
            ++p;
        } else if (star != std::string_view::npos) {
            // Lets the star take one more character and retries from there. With "a.b.c" and
            // "*.c", resume goes 0, 1, 2, 3; at 3 the rest ".c" fits and the name is used up.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool before(const std::string& a, const std::string& b) {
    int folded = strcasecmp(a.c_str(), b.c_str());
    // Names equal but for case fall back to byte order, so the sorted result does not depend on
    // the order the disk returns them in.
    return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

std::vector<FileFilter> parse_filter(const char* filter) {
    std::vector<FileFilter> pairs;
    while (filter != nullptr && *filter != '\0') {
        std::string description = filter;
        // The texts lie end to end, each closed by a NUL: "Scripts" is 7 bytes, so its patterns
        // start at offset 8. Only an empty text stops the walk, so the input must end with one.
        const char* patterns = filter + description.size() + 1;
        if (*patterns == '\0') {
            break;
        }
        pairs.push_back({description, patterns});
        filter = patterns + pairs.back().patterns.size() + 1;
    }
    if (pairs.empty()) {
        pairs.push_back({"All Files (*.*)", "*.*"});
    }
    return pairs;
}

bool matches_patterns(std::string_view name, std::string_view patterns) {
    while (true) {
        size_t end = patterns.find(';');
        std::string_view pattern = patterns.substr(0, end);
        while (!pattern.empty() && pattern.front() == ' ') {
            pattern.remove_prefix(1);
        }
        // An empty piece is passed over, so "*.a;;*.b" works as two patterns and an empty list
        // admits nothing.
        if (!pattern.empty() && matches(name, pattern)) {
            return true;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        patterns.remove_prefix(end + 1);
    }
}

FolderListing list_folder(const std::string& folder, std::string_view patterns) {
    FolderListing listing;
    if (fs::path(folder) != fs::path(folder).root_path()) {
        listing.folders.emplace_back("..");
    }
    std::vector<std::string> subfolders;
    std::error_code error;
    for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
        std::string name = at->path().filename().string();
        if (name.empty() || name.front() == '.') {
            continue;
        }
        // Kept apart from the loop's error, so an entry whose kind cannot be read is skipped
        // without ending the listing.
        std::error_code kindError;
        if (at->is_directory(kindError)) {
            subfolders.push_back(name);
        } else if (at->is_regular_file(kindError) && matches_patterns(name, patterns)) {
            listing.files.push_back(name);
        }
    }
    std::sort(subfolders.begin(), subfolders.end(), before);
    std::sort(listing.files.begin(), listing.files.end(), before);
    listing.folders.insert(listing.folders.end(), subfolders.begin(), subfolders.end());
    return listing;
}

std::string resolve_path(const std::string& folder, std::string_view typed) {
    fs::path path(typed);
    if (path.is_relative()) {
        path = fs::path(folder) / path;
    }
    std::string normal = path.lexically_normal().string();
    // "/home/docs/.." normalizes to "/home/". The slash must go, or name_part would give an empty
    // name and parent_folder "/home" again; the root "/" keeps its own.
    if (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

std::string parent_folder(const std::string& path) {
    return fs::path(path).parent_path().string();
}

std::string name_part(const std::string& path) {
    return fs::path(path).filename().string();
}

std::string with_default_extension(const std::string& path, std::string_view extension) {
    std::string name = name_part(path);
    // The search starts at 1, so ".profile" counts as having no extension, while "notes." has one.
    // An empty name, from a path ending in "/", is left alone.
    if (extension.empty() || name.empty() || name.find('.', 1) != std::string::npos) {
        return path;
    }
    std::string extended = path + "." + std::string(extension);
    if (is_file(extended)) {
        return extended;
    }
    std::string wanted = name_part(extended);
    std::string folder = parent_folder(extended);
    std::error_code error;
    for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
        std::string found = at->path().filename().string();
        std::string candidate = (fs::path(folder) / found).string();
        if (strcasecmp(found.c_str(), wanted.c_str()) == 0 && is_file(candidate)) {
            return candidate;
        }
    }
    return extended;
}

bool is_folder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool is_file(const std::string& path) {
    std::error_code error;
    // Wider than the test in list_folder: whatever exists and is no folder counts, a device for
    // instance. A failed lookup gives false.
    return fs::exists(path, error) && !fs::is_directory(path, error);
}

}  // namespace zirt::platform::commdlg
