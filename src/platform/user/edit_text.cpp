/*
 * Keeps the edited bytes, the index of line starts, the styles and the selection in step. The text
 * changes in two places, set_text and the private replace, and both keep one order: change the
 * bytes, mend the line index from the new bytes, adjust the styles, place the caret, then tell the
 * observer. The line queries look positions up in that index, so they hold only once update_lines
 * has run. The helpers at the top decide where a unit begins, both for caret steps and for cutting
 * a text that is too long.
 */
#include "platform/user/edit_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/display/glyphs.h"

namespace zirt::platform::user {

namespace {

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool is_word_gap(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// Needs offset < bytes.size(). ASCII is answered without a call to the decoder.
std::size_t unit_length(std::string_view bytes, std::size_t offset) {
    if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
        return 1;
    }
    return display::decode_glyph(bytes.substr(offset)).length;
}

// The start of the UTF-8 sequence that holds the byte at `offset`, or `offset` itself.
std::size_t unit_start(std::string_view bytes, std::size_t offset) {
    if (!is_continuation(bytes[offset])) {
        return offset;
    }
    std::size_t lead = offset;
    // A UTF-8 sequence has at most four bytes, so its lead is at most three bytes back.
    while (lead > 0 && offset - lead < 3 && is_continuation(bytes[lead])) {
        --lead;
    }
    // The candidate counts only if the sequence decoded from it reaches `offset`. For C3 A9 and
    // offset 1, the lead is 0 and 0 + 2 > 1, so the answer is 0; a stray continuation byte fails
    // the test and stays a unit of its own.
    if (lead < offset && lead + unit_length(bytes, lead) > offset) {
        return lead;
    }
    return offset;
}

bool crlf_at(std::string_view bytes, std::size_t offset) {
    return offset + 1 < bytes.size() && bytes[offset] == '\r' && bytes[offset + 1] == '\n';
}

// The longest prefix of at most `limit` bytes that ends on a unit boundary.
std::size_t cut_point(std::string_view bytes, std::size_t limit) {
    if (limit >= bytes.size()) {
        return bytes.size();
    }
    // The cut would fall between CR and LF, so the CR goes too: "ab\r\n" with limit 3 keeps 2
    // bytes.
    if (limit > 0 && crlf_at(bytes, limit - 1)) {
        return limit - 1;
    }
    // The byte at `limit` is the first one dropped. If it continues a sequence, the cut moves back
    // to the lead: 61 C3 A9 with limit 2 keeps 1 byte.
    return unit_start(bytes, limit);
}

}  // namespace

static_assert(EditText::LARGEST_LIMIT <= UINT32_MAX, "style runs keep 32-bit positions");

EditText::EditText(bool multiline) : multiline_(multiline) {}

void EditText::set_limit(std::size_t bytes) {
    limit_ = bytes == 0 || bytes > MAX_LIMIT ? MAX_LIMIT : bytes;
}

void EditText::set_large_limit(std::size_t bytes) {
    limit_ = bytes == 0 || bytes > LARGEST_LIMIT ? LARGEST_LIMIT : bytes;
}

std::size_t EditText::line_of(std::size_t offset) const {
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
    return static_cast<std::size_t>(after - lineStarts_.begin()) - 1;
}

std::size_t EditText::line_end(std::size_t line) const {
    // The next line starts just after this line's CR LF, hence the 2.
    return line + 1 < lineStarts_.size() ? lineStarts_[line + 1] - 2 : text_.size();
}

int EditText::line_from_char(long offset) const {
    const std::size_t at = offset < 0 ? caret_ : static_cast<std::size_t>(offset);
    return static_cast<int>(line_of(std::min(at, text_.size())));
}

long EditText::line_index(int line) const {
    if (line < 0) {
        return static_cast<long>(lineStarts_[line_of(caret_)]);
    }
    if (static_cast<std::size_t>(line) >= lineStarts_.size()) {
        return -1;
    }
    return static_cast<long>(lineStarts_[static_cast<std::size_t>(line)]);
}

long EditText::line_length(long offset) const {
    if (offset >= 0) {
        const std::size_t line = line_of(std::min(static_cast<std::size_t>(offset), text_.size()));
        return static_cast<long>(line_end(line) - lineStarts_[line]);
    }
    const std::size_t first = line_of(selection_start());
    const std::size_t last = line_of(selection_end());
    // A selection end may lie between CR and LF, past line_end; without the two cuts to line_end
    // the unsigned subtraction for `after` would wrap. In "abc\r\ndefg" with 1 to 7 selected,
    // before is 1 and after is 9 - 7 = 2, so the answer is 3.
    const std::size_t before = std::min(selection_start(), line_end(first)) - lineStarts_[first];
    const std::size_t after = line_end(last) - std::min(selection_end(), line_end(last));
    return static_cast<long>(before + after);
}

std::string_view EditText::line_text(int line) const {
    if (line < 0 || static_cast<std::size_t>(line) >= lineStarts_.size()) {
        return {};
    }
    const auto index = static_cast<std::size_t>(line);
    // A view into text_, good only until the next edit.
    return std::string_view(text_).substr(lineStarts_[index], line_end(index) - lineStarts_[index]);
}

std::string_view EditText::selected_text() const {
    return std::string_view(text_).substr(selection_start(), selection_end() - selection_start());
}

void EditText::set_selection(long start, long end) {
    if (start < 0) {
        // The caret stays, so the observer is not told.
        anchor_ = caret_;
        return;
    }
    const auto clamp = [this](long offset) {
        return std::min(static_cast<std::size_t>(offset), text_.size());
    };
    move_selection(clamp(start), end < 0 ? text_.size() : clamp(end));
}

void EditText::select(std::size_t anchor, std::size_t caret) {
    move_selection(std::min(anchor, text_.size()), std::min(caret, text_.size()));
}

void EditText::move_selection(std::size_t anchor, std::size_t caret) {
    // Told before the members change, so the observer still reads the old caret. A move of the
    // anchor alone is not announced.
    if (caret != caret_ && observer_ != nullptr) {
        observer_->selection_moving();
    }
    anchor_ = anchor;
    caret_ = caret;
}

std::string_view EditText::insertable(std::string_view bytes) const {
    // A lone CR or LF ends the text as well: "ab\rcd" gives "ab". With neither present, npos makes
    // substr take everything.
    return multiline_ ? bytes : bytes.substr(0, bytes.find_first_of("\r\n"));
}

bool EditText::set_text(std::string_view bytes) {
    bytes = insertable(bytes);
    const std::size_t kept = cut_point(bytes, limit_);
    const std::size_t old = text_.size();
    text_.assign(bytes.substr(0, kept));
    // Treats the whole old text as removed, so that every old line start goes except the 0.
    update_lines(0, old, kept);
    styles_.clear();
    anchor_ = caret_ = 0;
    modified_ = false;
    if (observer_ != nullptr) {
        observer_->text_changed({0, old, kept});
    }
    // `bytes` is already down to what the control may hold, so lines dropped from a single-line
    // control do not count as a cut; only the limit does.
    return kept == bytes.size();
}

EditStatus EditText::replace_selection(std::string_view bytes) {
    return replace(selection_start(), selection_end() - selection_start(), insertable(bytes));
}

EditStatus EditText::type(std::string_view bytes) {
    return readOnly_ ? EditStatus::ReadOnly : replace_selection(bytes);
}

EditStatus EditText::backspace() {
    if (readOnly_) {
        return EditStatus::ReadOnly;
    }
    if (has_selection()) {
        return replace_selection({});
    }
    const std::size_t from = previous_position(caret_);
    // At offset 0 the step back is empty, and replace answers Unchanged.
    return replace(from, caret_ - from, {});
}

EditStatus EditText::erase_forward() {
    if (readOnly_) {
        return EditStatus::ReadOnly;
    }
    if (has_selection()) {
        return replace_selection({});
    }
    return replace(caret_, next_position(caret_) - caret_, {});
}

EditStatus EditText::replace(std::size_t offset, std::size_t removed, std::string_view bytes) {
    if (removed == 0 && bytes.empty()) {
        return EditStatus::Unchanged;
    }
    const std::size_t newLength = text_.size() - removed + bytes.size();
    // Past the limit, an edit that does not lengthen the text still passes: with limit 10 and 12
    // bytes, putting 2 bytes in place of 3 gives 11 and is accepted.
    if (newLength > limit_ && newLength > text_.size()) {
        return EditStatus::Full;
    }
    // Taken before the bytes change, because the styles are adjusted against the old length.
    const std::size_t oldLength = text_.size();
    text_.replace(offset, removed, bytes);
    update_lines(offset, removed, bytes.size());
    styles_.edit(offset, removed, bytes.size(), oldLength);
    anchor_ = caret_ = offset + bytes.size();
    modified_ = true;
    if (observer_ != nullptr) {
        observer_->text_changed({offset, removed, bytes.size()});
    }
    return EditStatus::Changed;
}

// A line start s stands for the pair at [s - 2, s). Pairs wholly before the change stay, pairs
// wholly after it move by the change in length, and the rest (those that touch [offset - 1,
// offset + removed]) are looked for again in the new bytes around the change.
void EditText::update_lines(std::size_t offset, std::size_t removed, std::size_t inserted) {
    std::vector<std::size_t>& starts = lineStarts_;
    const auto begin = starts.begin();
    const auto first = std::upper_bound(begin + 1, starts.end(), offset);
    // A pair lies wholly after the change when s - 2 >= offset + removed. For "a\r\nb\r\nc" with
    // starts {0, 3, 6} and one byte put in at 2, between CR and LF, the 3 is dropped and the 6
    // becomes 7.
    const auto last = std::lower_bound(first, starts.end(), offset + removed + 2);
    for (auto it = last; it != starts.end(); ++it) {
        *it = *it + inserted - removed;
    }
    newStarts_.clear();
    const char* data = text_.data();
    const std::size_t end = offset + inserted;
    // Starts one byte early, since a CR before the change may now meet an LF, and a CR that is the
    // last inserted byte may pair with the LF after it.
    for (std::size_t at = offset > 0 ? offset - 1 : 0; at < end; ++at) {
        const void* found = std::memchr(data + at, '\r', end - at);
        if (found == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (at + 1 < text_.size() && data[at + 1] == '\n') {
            newStarts_.push_back(at + 2);
        }
    }
    // New starts lie from offset + 1 to end + 1, the kept ones before them at most at offset and
    // the moved ones from end + 2, so inserting here keeps the index ascending without duplicates.
    const auto at = starts.erase(first, last);
    starts.insert(at, newStarts_.begin(), newStarts_.end());
}

std::size_t EditText::next_position(std::size_t offset) const {
    const std::string_view bytes = text_;
    if (offset >= bytes.size()) {
        return bytes.size();
    }
    if (crlf_at(bytes, offset)) {
        return offset + 2;
    }
    const std::size_t start = unit_start(bytes, offset);
    // From inside a sequence this gives its end: offset 1 in C3 A9 goes to 0 + 2.
    return start + unit_length(bytes, start);
}

std::size_t EditText::previous_position(std::size_t offset) const {
    const std::string_view bytes = text_;
    offset = std::min(offset, bytes.size());
    if (offset == 0) {
        return 0;
    }
    if (offset >= 2 && crlf_at(bytes, offset - 2)) {
        return offset - 2;
    }
    return unit_start(bytes, offset - 1);
}

std::size_t EditText::next_word(std::size_t offset) const {
    std::size_t at = std::min(offset, text_.size());
    // Goes byte by byte, yet cannot stop inside a UTF-8 character, whose bytes are all 0x80 or
    // above and so never gaps. In "ab  cd", offset 1 leads to 4.
    while (at < text_.size() && !is_word_gap(text_[at])) {
        ++at;
    }
    while (at < text_.size() && is_word_gap(text_[at])) {
        ++at;
    }
    return at;
}

std::size_t EditText::previous_word(std::size_t offset) const {
    std::size_t at = std::min(offset, text_.size());
    // Gaps first, then the word: in "ab  cd", offset 4 leads to 0 and offset 5 to 4.
    while (at > 0 && is_word_gap(text_[at - 1])) {
        --at;
    }
    while (at > 0 && !is_word_gap(text_[at - 1])) {
        --at;
    }
    return at;
}

}  // namespace zirt::platform::user
