// One profile file, parsed: its bytes, an index of its sections and keys, and the edits a write
// makes. Pure: no file access. The parsing rules are described at the top of profile_document.cpp.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zirt::platform {

// Without the blanks (space, tab) at either end.
std::string_view trim_blanks(std::string_view text);

// Whether a trimmed name or a value can be written without changing the file's structure: no line
// break anywhere, no "]" in a section, no "=" in a key nor a key starting with ";" or "[", and no
// empty name.
bool is_writable_section(std::string_view trimmed);
bool is_writable_key(std::string_view trimmed);
bool is_writable_value(std::string_view value);

// Hash and equality of names without regard to ASCII letter case.
struct NameHash {
    size_t operator()(std::string_view name) const noexcept;
};
struct NameEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

class ProfileDocument {
  public:
    explicit ProfileDocument(std::string bytes);
    // The index points into bytes_, so a document stays where it was made.
    ProfileDocument(const ProfileDocument&) = delete;
    ProfileDocument& operator=(const ProfileDocument&) = delete;

    const std::string& bytes() const { return bytes_; }

    // The value of the first such key of the section; names are given trimmed.
    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;
    // The section's key names as first spelled, each once, in file order; empty when it is missing.
    std::span<const std::string_view> key_names(std::string_view section) const;
    std::span<const std::string_view> section_names() const { return section_names_; }

    // The file's bytes after an edit. Names are trimmed and pass the is_writable checks; every line
    // the edit does not concern is kept byte for byte. An edit that changes nothing returns the
    // bytes as they are.
    std::string with_value(std::string_view section, std::string_view key,
                           std::string_view value) const;
    std::string without_key(std::string_view section, std::string_view key) const;
    std::string without_section(std::string_view section) const;

  private:
    // Offsets into bytes_: [begin, end).
    struct Span {
        size_t begin;
        size_t end;
    };
    struct KeyLine {
        std::string_view key;
        std::string_view value;
        Span line;  // up to the start of the next line
        Span value_at;
    };
    // One header and the lines up to the next header.
    struct Block {
        Span whole;
        size_t header_end;
    };
    struct Section {
        std::string_view name;
        std::vector<Block> blocks;
        std::vector<size_t> lines;  // every key line, duplicates too, into key_lines_
        std::vector<std::string_view> key_names;
        std::unordered_map<std::string_view, size_t, NameHash, NameEqual> first_key;
    };

    void parse();
    void index_keys();
    void add_line(Section* section, size_t begin, size_t content_end, size_t next);
    Section* open_section(std::string_view name, size_t begin, size_t header_end);
    const Section* find_section(std::string_view name) const;
    std::string remove_spans(const std::vector<Span>& spans) const;
    std::string insert_key(const Section& section, std::string_view key,
                           std::string_view value) const;
    std::string append_section(std::string_view section, std::string_view key,
                               std::string_view value) const;

    std::string bytes_;
    std::string_view line_end_ = "\n";
    std::vector<KeyLine> key_lines_;
    std::vector<Section> sections_;
    std::vector<std::string_view> section_names_;
    std::unordered_map<std::string_view, size_t, NameHash, NameEqual> section_index_;
};

}  // namespace zirt::platform
