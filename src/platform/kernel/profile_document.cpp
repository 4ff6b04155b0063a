// Parsing a profile file.
//
// A line ends at LF; a CR just before it (or at the very end of the file) is dropped, and a NUL
// ends the line's content, the bytes after it up to the LF being ignored. Then, with blanks (space,
// tab) trimmed from the line:
//   - empty, or starting with ";": nothing (a comment);
//   - starting with "[": a section header; the name runs to the first "]" (or the end of the line)
//     and is trimmed; text after the "]" is ignored. A header with an empty name starts a section
//     no one can name, so its lines are ignored like the lines before the first header;
//   - containing "=": key (before the first "=") and value (after it), both trimmed; quotes are
//     part of the value; an empty key is ignored;
//   - anything else: ignored.
// Names match without regard to ASCII letter case; bytes from 0x80 up match only themselves.
// Headers that repeat a name continue the same section, and the first of duplicate keys wins.
//
// Example, with its lines numbered:
//   1  ; aliases                 comment
//   2  [Scripts]                 section "Scripts", block 1
//   3    Greet = say hi          key "Greet" = "say hi"
//   4  tell="tells you",1        key "tell" = "\"tells you\",1"
//   5  [ Misc ] old              section "Misc"; " old" ignored
//   6  [scripts]                 "Scripts" again, block 2
//   7  greet=wave                duplicate: lookups still give "say hi"
//   8  Wait=pause                key "Wait"
// key_names("SCRIPTS") is Greet, tell, Wait. A write of a new key to Scripts goes after line 8;
// removing the section removes lines 2-4 and 6-8 and keeps lines 1 and 5.
#include "platform/kernel/profile_document.h"

#include <cstring>

namespace zirt::platform {
namespace {

constexpr size_t NONE = static_cast<size_t>(-1);

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

unsigned char fold(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// The last line of text, which ends with LF, holds nothing but blanks.
bool ends_with_blank_line(const std::string& text) {
    size_t end = text.size() - 1;
    size_t begin = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    begin = begin == std::string::npos ? 0 : begin + 1;
    std::string_view line(text.data() + begin, end - begin);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return trim_blanks(line).empty();
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool is_writable_section(std::string_view trimmed) {
    return !trimmed.empty() && trimmed.find_first_of("\r\n]") == std::string_view::npos;
}

bool is_writable_key(std::string_view trimmed) {
    return !trimmed.empty() && trimmed.find_first_of("\r\n=") == std::string_view::npos &&
           trimmed.front() != ';' && trimmed.front() != '[';
}

bool is_writable_value(std::string_view value) {
    return value.find_first_of("\r\n") == std::string_view::npos;
}

size_t NameHash::operator()(std::string_view name) const noexcept {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : name) {
        hash = (hash ^ fold(c)) * 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

bool NameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

ProfileDocument::ProfileDocument(std::string bytes) : bytes_(std::move(bytes)) {
    parse();
}

void ProfileDocument::parse() {
    const char* data = bytes_.data();
    const size_t size = bytes_.size();
    if (const void* lf = std::memchr(data, '\n', size); lf != nullptr) {
        auto at = static_cast<size_t>(static_cast<const char*>(lf) - data);
        line_end_ = at > 0 && data[at - 1] == '\r' ? "\r\n" : "\n";
    }
    Section* current = nullptr;
    size_t open_block = NONE;  // the section whose last block is still open
    for (size_t begin = 0; begin < size;) {
        const void* lf = std::memchr(data + begin, '\n', size - begin);
        size_t line_end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
        size_t next = lf ? line_end + 1 : size;
        size_t content_end = line_end;
        if (content_end > begin && data[content_end - 1] == '\r') {
            --content_end;
        }
        if (const void* nul = std::memchr(data + begin, '\0', content_end - begin)) {
            content_end = static_cast<size_t>(static_cast<const char*>(nul) - data);
        }
        std::string_view trimmed = trim_blanks({data + begin, content_end - begin});
        if (!trimmed.empty() && trimmed.front() == '[') {
            if (open_block != NONE) {
                sections_[open_block].blocks.back().whole.end = begin;
            }
            trimmed.remove_prefix(1);
            current = open_section(trim_blanks(trimmed.substr(0, trimmed.find(']'))), begin, next);
            open_block = current ? static_cast<size_t>(current - sections_.data()) : NONE;
        } else if (current != nullptr && !trimmed.empty() && trimmed.front() != ';') {
            add_line(current, begin, content_end, next);
        }
        begin = next;
    }
    if (open_block != NONE) {
        sections_[open_block].blocks.back().whole.end = size;
    }
    index_keys();
}

ProfileDocument::Section* ProfileDocument::open_section(std::string_view name, size_t begin,
                                                        size_t header_end) {
    if (name.empty()) {
        return nullptr;
    }
    auto [found, added] = section_index_.emplace(name, sections_.size());
    if (added) {
        sections_.emplace_back().name = name;
        section_names_.push_back(name);
    }
    Section& section = sections_[found->second];
    section.blocks.push_back(Block{.whole = {begin, bytes_.size()}, .header_end = header_end});
    return &section;
}

void ProfileDocument::add_line(Section* section, size_t begin, size_t content_end, size_t next) {
    const char* data = bytes_.data();
    const void* equals = std::memchr(data + begin, '=', content_end - begin);
    if (equals == nullptr) {
        return;
    }
    auto at = static_cast<size_t>(static_cast<const char*>(equals) - data);
    std::string_view key = trim_blanks({data + begin, at - begin});
    if (key.empty()) {
        return;
    }
    size_t value_begin = at + 1;
    while (value_begin < content_end && is_blank(data[value_begin])) {
        ++value_begin;
    }
    size_t value_end = content_end;
    while (value_end > value_begin && is_blank(data[value_end - 1])) {
        --value_end;
    }
    section->lines.push_back(key_lines_.size());
    key_lines_.push_back(KeyLine{.key = key,
                                 .value = {data + value_begin, value_end - value_begin},
                                 .line = {begin, next},
                                 .value_at = {value_begin, value_end}});
}

// Once every line is known, so that each map is sized once.
void ProfileDocument::index_keys() {
    for (Section& section : sections_) {
        section.first_key.reserve(section.lines.size());
        for (size_t index : section.lines) {
            if (section.first_key.emplace(key_lines_[index].key, index).second) {
                section.key_names.push_back(key_lines_[index].key);
            }
        }
    }
}

const ProfileDocument::Section* ProfileDocument::find_section(std::string_view name) const {
    auto found = section_index_.find(name);
    return found == section_index_.end() ? nullptr : &sections_[found->second];
}

std::optional<std::string_view> ProfileDocument::value(std::string_view section,
                                                       std::string_view key) const {
    const Section* found = find_section(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    auto line = found->first_key.find(key);
    if (line == found->first_key.end()) {
        return std::nullopt;
    }
    return key_lines_[line->second].value;
}

std::span<const std::string_view> ProfileDocument::key_names(std::string_view section) const {
    const Section* found = find_section(section);
    return found == nullptr ? std::span<const std::string_view>() : found->key_names;
}

std::string ProfileDocument::with_value(std::string_view section, std::string_view key,
                                        std::string_view value) const {
    const Section* found = find_section(section);
    if (found == nullptr) {
        return append_section(section, key, value);
    }
    auto line = found->first_key.find(key);
    if (line == found->first_key.end()) {
        return insert_key(*found, key, value);
    }
    const KeyLine& old = key_lines_[line->second];
    if (old.value == value) {
        return bytes_;
    }
    std::string result;
    result.reserve(bytes_.size() - old.value.size() + value.size());
    result.append(bytes_, 0, old.value_at.begin).append(value).append(bytes_, old.value_at.end);
    return result;
}

std::string ProfileDocument::insert_key(const Section& section, std::string_view key,
                                        std::string_view value) const {
    size_t at = section.lines.empty() ? section.blocks.front().header_end
                                      : key_lines_[section.lines.back()].line.end;
    std::string line;
    line.append(key).append("=").append(value);
    // The line to follow has no line end when it is the file's last.
    if (at == bytes_.size() && at > 0 && bytes_.back() != '\n') {
        line.insert(0, line_end_);
    } else {
        line.append(line_end_);
    }
    std::string result = bytes_;
    result.insert(at, line);
    return result;
}

std::string ProfileDocument::append_section(std::string_view section, std::string_view key,
                                            std::string_view value) const {
    std::string result = bytes_;
    if (!result.empty()) {
        if (result.back() != '\n') {
            result.append(line_end_);
        }
        if (!ends_with_blank_line(result)) {
            result.append(line_end_);
        }
    }
    result.append("[").append(section).append("]").append(line_end_);
    result.append(key).append("=").append(value).append(line_end_);
    return result;
}

std::string ProfileDocument::without_key(std::string_view section, std::string_view key) const {
    const Section* found = find_section(section);
    std::vector<Span> spans;
    if (found != nullptr) {
        for (size_t index : found->lines) {
            if (NameEqual()(key_lines_[index].key, key)) {
                spans.push_back(key_lines_[index].line);
            }
        }
    }
    return remove_spans(spans);
}

std::string ProfileDocument::without_section(std::string_view section) const {
    const Section* found = find_section(section);
    std::vector<Span> spans;
    if (found != nullptr) {
        for (const Block& block : found->blocks) {
            spans.push_back(block.whole);
        }
    }
    return remove_spans(spans);
}

// Spans are in file order and do not overlap.
std::string ProfileDocument::remove_spans(const std::vector<Span>& spans) const {
    std::string result;
    result.reserve(bytes_.size());
    size_t kept = 0;
    for (const Span& span : spans) {
        result.append(bytes_, kept, span.begin - kept);
        kept = span.end;
    }
    result.append(bytes_, kept);
    return result;
}

}  // namespace zirt::platform
