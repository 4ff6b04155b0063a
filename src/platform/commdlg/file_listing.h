// What the file dialog shows and how it reads what the person types, apart from the dialog itself:
// filter pairs, pattern matching, folder listings and path resolution. Paths are byte strings as
// the file system gives them; folders are absolute and lexically normal ("." and ".." folded).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zirt::platform::commdlg {

struct FileFilter {
    std::string description;
    std::string patterns;  // one or more joined by ";", e.g. "*.ZRT" or "*.txt;*.log"
};

// The pairs of an OPENFILENAME filter ("Scripts\0*.ZRT\0All Files\0*.*\0\0"), up to the empty
// text or a description without patterns. A null or empty filter gives one pair that admits all.
std::vector<FileFilter> parse_filter(const char* filter);

// "*" any run, "?" any one character, letters matched without regard to case; "*.*" admits every
// name, also one without a dot.
bool matches_patterns(std::string_view name, std::string_view patterns);

struct FolderListing {
    std::vector<std::string> folders;  // ".." first unless the folder is the root
    std::vector<std::string> files;    // those the patterns admit
};

// Sub-folders and files, each sorted without regard to case; names starting with "." are left
// out. A folder that cannot be read lists only "..".
FolderListing list_folder(const std::string& folder, std::string_view patterns);

// `typed` against `folder`: an absolute path stays as it is; the result is lexically normal.
std::string resolve_path(const std::string& folder, std::string_view typed);
std::string parent_folder(const std::string& path);
std::string name_part(const std::string& path);

// The path with ".<extension>" added when its name has none (a dot after the first character
// counts as one). When no file of the new name exists but one does whose name differs only in
// letter case, that file's name is taken.
std::string with_default_extension(const std::string& path, std::string_view extension);

bool is_folder(const std::string& path);
bool is_file(const std::string& path);

}  // namespace zirt::platform::commdlg
