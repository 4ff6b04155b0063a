#include "platform/user/edit_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/display/glyphs.h"

namespace zirt::platform::user {

namespace {

constexpr int TAB_STOP = 8;
constexpr std::size_t NOWHERE = static_cast<std::size_t>(-1);

struct Extent {
    std::size_t length;
    int cells;
};

// The bytes and cells of the glyph at `offset` when it starts at `column`: the one place that
// maps bytes to cells (paint's glyph_at says what the cells show).
Extent extent_at(std::string_view bytes, std::size_t offset, int column, bool password) {
    const auto byte = static_cast<unsigned char>(bytes[offset]);
    if (byte == '\r' || byte == '\n') {
        return {1, 0};
    }
    if (byte < 0x80) {
        return {1, byte == '\t' && !password ? TAB_STOP - column % TAB_STOP : 1};
    }
    const display::Glyph glyph = display::decode_glyph(bytes.substr(offset));
    return {glyph.length, password ? 1 : display::glyph_width(glyph.codePoint)};
}

char32_t glyph_at(std::string_view bytes, std::size_t offset, bool password) {
    const auto byte = static_cast<unsigned char>(bytes[offset]);
    if (password) {
        return U'*';
    }
    if (byte == '\t') {
        return U' ';
    }
    if (byte < 0x80) {
        return display::display_glyph(byte);
    }
    return display::decode_glyph(bytes.substr(offset)).codePoint;
}

bool is_blank(char byte) {
    return byte == ' ' || byte == '\t';
}

bool is_printable_ascii(char byte) {
    return static_cast<unsigned char>(byte - 0x20) < 0x7F - 0x20;
}

// The end of the printable ASCII bytes from `at`, `stop` at most: eight bytes at a time while none
// of them is below 0x20 or 0x7F and above (the word's tests may find one where there is none,
// never miss one; the bytes then go one at a time).
std::size_t printable_run(const char* data, std::size_t at, std::size_t stop) {
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    for (; stop - at >= 8; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + at, sizeof word);
        const std::uint64_t below = (word - ONES * 0x20) & ~word;
        const std::uint64_t above = (word + ONES) | word;
        if ((below | above) & HIGH_BITS) {
            break;
        }
    }
    while (at < stop && is_printable_ascii(data[at])) {
        ++at;
    }
    return at;
}

// Where a row that reaches the edge at `at` may end instead: after its last blank before `at`
// (the bytes of a multi-byte glyph are never blanks); NOWHERE without one.
std::size_t after_last_blank(std::string_view bytes, std::size_t start, std::size_t at) {
    const char* data = bytes.data();
    const void* space = memrchr(data + start, ' ', at - start);
    const std::size_t from =
        space != nullptr ? static_cast<std::size_t>(static_cast<const char*>(space) - data) + 1
                         : start;
    if (const void* tab = memrchr(data + from, '\t', at - from)) {
        return static_cast<std::size_t>(static_cast<const char*>(tab) - data) + 1;
    }
    return space != nullptr ? from : NOWHERE;
}

// -count without overflow, for counts of rows upwards.
int upwards(int count) {
    return count < -std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : -count;
}

}  // namespace

EditLayout::EditLayout(EditText& text, bool wrap, bool password)
    : text_(text), wrap_(wrap && text.multiline()), password_(password) {
    text_.set_observer(this);
}

EditLayout::~EditLayout() {
    if (text_.observer() == this) {
        text_.set_observer(nullptr);
    }
}

void EditLayout::resize(int columns, int rows) {
    settle();
    if (rows_ > 0) {
        endInView_ = !has_row(static_cast<std::size_t>(rows_));
    }
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    if (!text_.multiline()) {
        set_anchor(locate(anchor_.first));
    } else if (endInView_) {
        show_end();
    } else {
        set_anchor(locate(anchor_.first));
        keep_bottom_filled();
    }
}

void EditLayout::set_password(bool password) {
    settle();
    password_ = password;
    set_anchor(locate(anchor_.first));
}

EditLayout::Row EditLayout::hard_row(std::size_t start, std::size_t lf) const {
    const std::string_view bytes = text_.text();
    const std::size_t at = lf > start && bytes[lf - 1] == '\r' ? lf - 1 : lf;
    return Row{start, lf + 1, at, lf + 1, true};
}

// Past the bytes that decide the width of the glyph at `at`, and with it where the row before it
// ends: an ASCII byte or a valid UTF-8 sequence alone; a byte that starts none may still become
// one with the bytes after it (a glyph reads 4 bytes at most). A view in a narrow pane has its
// first row a byte or two from the end, and appends there must not relay the rows above it.
std::size_t EditLayout::decided_by(std::size_t at) const {
    const std::string_view bytes = text_.text();
    std::size_t decided = at + 4;
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
        decided = at + 1;
    } else if (const std::size_t length = display::decode_glyph(bytes.substr(at)).length;
               length > 1) {
        decided = at + length;
    }
    return decided <= bytes.size() ? decided : bytes.size() + 1;
}

// The row from `start` whose glyph at `at` does not fit: blanks hang past the edge (with a line
// break right after them), anything else goes to the next row with its word.
EditLayout::Row EditLayout::edge_row(std::size_t start, std::size_t at,
                                     std::size_t afterBlank) const {
    const std::string_view bytes = text_.text();
    const std::size_t size = bytes.size();
    if (!password_ && is_blank(bytes[at])) {
        std::size_t end = at;
        while (end < size && (is_blank(bytes[end]) || bytes[end] == '\r')) {
            ++end;
        }
        if (end < size && bytes[end] == '\n') {
            return hard_row(start, end);
        }
        return Row{start, end, end, end < size ? end + 1 : size + 1, false};
    }
    const std::size_t end = afterBlank != NOWHERE ? afterBlank : at;
    return Row{start, end, end, decided_by(at), false};
}

// One row from `start`, which must be a row start. Only the bytes before its lookahead count.
EditLayout::Row EditLayout::wrap_row(std::size_t start) const {
    const std::string_view bytes = text_.text();
    const std::size_t size = bytes.size();
    if (!wrap_) {
        const void* lf = std::memchr(bytes.data() + start, '\n', size - start);
        if (lf == nullptr) {
            return Row{start, size, size, size + 1, false};
        }
        return hard_row(start,
                        static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()));
    }
    int column = 0;
    for (std::size_t at = start; at < size;) {
        // Printable ASCII, one cell a byte: most of any text, so without the general step.
        const std::size_t room =
            column < columns_ ? static_cast<std::size_t>(columns_ - column) : 0;
        const std::size_t stop = at + std::min(room, size - at);
        const std::size_t from = at;
        at = printable_run(bytes.data(), at, stop);
        column += static_cast<int>(at - from);
        if (at == size) {
            break;
        }
        if (bytes[at] == '\n') {
            return hard_row(start, at);
        }
        const Extent extent = extent_at(bytes, at, column, password_);
        if (column + extent.cells > columns_ && at > start) {
            return edge_row(start, at, password_ ? NOWHERE : after_last_blank(bytes, start, at));
        }
        column += extent.cells;
        at += extent.length;
    }
    return Row{start, size, size, size + 1, false};
}

bool EditLayout::is_last(const Row& row) const {
    return row.end == text_.length() && !row.hard;
}

bool EditLayout::holds(const Row& row, std::size_t offset) const {
    return offset >= row.start && (offset < row.end || (offset == row.end && is_last(row)));
}

std::size_t EditLayout::piece_start(std::size_t offset) const {
    if (offset == 0) {
        return 0;
    }
    const std::size_t lf = text_.text().rfind('\n', offset - 1);
    return lf == std::string_view::npos ? 0 : lf + 1;
}

// The row holding `offset`, laid out from the start of its piece.
EditLayout::Anchor EditLayout::locate(std::size_t offset) const {
    offset = std::min(offset, text_.length());
    Anchor anchor;
    anchor.piece = piece_start(offset);
    anchor.stable = anchor.piece;
    Row row = wrap_row(anchor.piece);
    while (!holds(row, offset)) {
        anchor.stable = std::max(anchor.stable, row.lookahead);
        row = wrap_row(row.end);
    }
    anchor.first = row.start;
    return anchor;
}

// The row `count` rows above `from`'s, or the first row of the text. Each piece on the way is laid
// out once, from its start.
EditLayout::Anchor EditLayout::above(Anchor from, int count, int* moved) const {
    *moved = 0;
    std::vector<Row> before;
    while (*moved < count) {
        before.clear();
        for (Row row = wrap_row(from.piece); row.start < from.first; row = wrap_row(row.end)) {
            before.push_back(row);
        }
        if (before.empty()) {
            if (from.piece == 0) {
                break;
            }
            from.piece = piece_start(from.piece - 1);
            continue;
        }
        const std::size_t take = std::min(static_cast<std::size_t>(count - *moved), before.size());
        const std::size_t index = before.size() - take;
        *moved += static_cast<int>(take);
        from.first = before[index].start;
        from.stable = from.piece;
        for (std::size_t i = 0; i < index; ++i) {
            from.stable = std::max(from.stable, before[i].lookahead);
        }
    }
    return from;
}

std::size_t EditLayout::last_position(const Row& row) const {
    if (row.hard) {
        return row.breakAt;
    }
    if (is_last(row)) {
        return row.end;
    }
    return std::max(row.start, text_.previous_position(row.end));
}

int EditLayout::column_of(const Row& row, std::size_t offset) const {
    const std::string_view bytes = text_.text();
    int column = 0;
    for (std::size_t at = row.start; at < row.end && at < offset;) {
        const Extent extent = extent_at(bytes, at, column, password_);
        if (at + extent.length > offset) {
            break;
        }
        column += extent.cells;
        at += extent.length;
    }
    return column;
}

std::size_t EditLayout::offset_at(const Row& row, int column) const {
    const std::string_view bytes = text_.text();
    const std::size_t last = last_position(row);
    int left = 0;
    for (std::size_t at = row.start; at < last;) {
        const Extent extent = extent_at(bytes, at, left, password_);
        if (column < left + extent.cells) {
            return at;
        }
        left += extent.cells;
        at += extent.length;
    }
    return last;
}

bool EditLayout::has_row(std::size_t index) const {
    while (laid_.size() <= index) {
        if (laid_.empty()) {
            laid_.push_back(wrap_row(anchor_.first));
        } else if (is_last(laid_.back())) {
            return false;
        } else {
            laid_.push_back(wrap_row(laid_.back().end));
        }
    }
    return true;
}

void EditLayout::set_anchor(const Anchor& anchor) {
    anchor_ = anchor;
    laid_.clear();
}

// Makes laid_[count] the first visible row; laid_ must hold it.
void EditLayout::advance(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Row& row = laid_[i];
        if (row.hard) {
            anchor_.piece = anchor_.stable = row.end;
        } else {
            anchor_.stable = std::max(anchor_.stable, row.lookahead);
        }
    }
    laid_.erase(laid_.begin(), laid_.begin() + static_cast<std::ptrdiff_t>(count));
    anchor_.first = laid_.front().start;
}

void EditLayout::text_changed(const TextChange& change) {
    goalCaret_ = NO_GOAL;
    const std::size_t oldEnd = change.offset + change.removed;
    if (oldEnd < anchor_.piece) {  // wholly before the LF that starts the first visible piece
        const auto shift = [&](std::size_t& offset) {
            offset = offset + change.inserted - change.removed;
        };
        shift(anchor_.first);
        shift(anchor_.piece);
        shift(anchor_.stable);
        for (Row& row : laid_) {
            shift(row.start);
            shift(row.end);
            shift(row.breakAt);
            shift(row.lookahead);
        }
        return;
    }
    if (change.offset >= anchor_.stable) {  // the first visible row stays; rows that read it go
        const auto read = std::find_if(laid_.begin(), laid_.end(), [&](const Row& row) {
            return row.lookahead > change.offset;
        });
        laid_.erase(read, laid_.end());
        return;
    }
    std::size_t keep = change.offset;
    if (anchor_.first < change.offset) {
        keep = anchor_.first;
    } else if (anchor_.first >= oldEnd) {
        keep = anchor_.first + change.inserted - change.removed;
    }
    set_anchor(locate(keep));
}

void EditLayout::reveal_caret() {
    caretPending_ = false;
    const std::size_t caret = text_.caret();
    if (rows_ > 0 && caret < anchor_.first) {
        set_anchor(locate(caret));
    } else if (rows_ > 0 && !follow_down(caret)) {  // far below: lay out upwards from its row
        int moved = 0;
        set_anchor(above(locate(caret), rows_ - 1, &moved));
    }
    if (!wrap_) {
        scroll_sideways_to(caret);
    }
}

// Brings the caret's row to the bottom of the view by laying out forward from the rows laid out
// so far, keeping two views of them at most, when that reads no more than laying out the caret's
// piece from its start would: the caret is within two views, or no LF lies between the last laid
// row and the caret. A view that follows appends to one long piece then lays out only what was
// appended. False, with the view unmoved, when the caret lies further on.
bool EditLayout::follow_down(std::size_t caret) {
    const auto height = static_cast<std::size_t>(rows_);
    if (lines_beyond(caret, 2 * height)) {
        return false;  // its row is further than two views on: the loop below would give up
    }
    bool near = false;
    // Rows laid out already that end before the caret cannot hold it: an append to the end looks
    // at the rows it added, not at a whole view of them again.
    const auto before = std::partition_point(laid_.begin(), laid_.end(),
                                             [caret](const Row& row) { return row.end < caret; });
    const auto skipped = static_cast<std::size_t>(before - laid_.begin());
    for (std::size_t i = std::min(skipped, 2 * height - 1); has_row(i); ++i) {
        if (holds(laid_[i], caret)) {
            if (i >= height) {
                advance(i - height + 1);
            }
            return true;
        }
        if (i + 1 < 2 * height) {
            continue;
        }
        if (!near) {
            const std::size_t from = laid_.back().end;
            near = caret <= from ||
                   std::memchr(text_.text().data() + from, '\n', caret - from) == nullptr;
            if (!near) {
                return false;
            }
        }
        advance(height);
        i -= height;
    }
    return false;
}

// Whether more than `count` LFs lie between the rows laid out so far and `offset`: each ends a
// row, so the row holding `offset` is more than `count` rows past them.
bool EditLayout::lines_beyond(std::size_t offset, std::size_t count) const {
    const std::size_t from = laid_.empty() ? anchor_.first : laid_.back().end;
    const std::string_view bytes = text_.text();
    if (offset <= from || offset > bytes.size()) {
        return false;
    }
    const char* at = bytes.data() + from;
    const char* end = bytes.data() + offset;
    for (std::size_t found = 0; found <= count; ++found, ++at) {
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (at == nullptr) {
            return false;
        }
    }
    return true;
}

void EditLayout::scroll_sideways_to(std::size_t offset) {
    const int column = column_of(wrap_row(locate(offset).first), offset);
    if (column < hscroll_) {
        hscroll_ = column;
    } else if (column >= hscroll_ + columns_) {
        hscroll_ = column - std::max(columns_, 1) + 1;
    }
}

int EditLayout::scroll_rows(int count) {
    settle();
    if (count < 0) {
        int moved = 0;
        const Anchor anchor = above(anchor_, upwards(count), &moved);
        if (moved > 0) {
            set_anchor(anchor);
        }
        return -moved;
    }
    // Steps of at most a view height keep laid_ short.
    const std::size_t height = static_cast<std::size_t>(std::max(rows_, 1));
    int moved = 0;
    while (moved < count) {
        const std::size_t step = std::min(static_cast<std::size_t>(count - moved), height);
        std::size_t fits = 0;
        while (fits < step && has_row(fits + height)) {  // a full view from row fits + 1
            ++fits;
        }
        if (fits == 0) {
            break;
        }
        advance(fits);
        moved += static_cast<int>(fits);
        if (fits < step) {
            break;
        }
    }
    return moved;
}

void EditLayout::scroll_columns(int count) {
    settle();
    if (!wrap_) {
        const long long column = static_cast<long long>(hscroll_) + count;
        hscroll_ =
            static_cast<int>(std::clamp<long long>(column, 0, std::numeric_limits<int>::max()));
    }
}

void EditLayout::show_row_of(std::size_t offset) {
    settle();
    set_anchor(locate(offset));
}

// Moves the view up while its bottom row would be empty.
void EditLayout::keep_bottom_filled() {
    const std::size_t height = static_cast<std::size_t>(std::max(rows_, 1));
    if (has_row(height - 1)) {
        return;
    }
    int moved = 0;
    const Anchor anchor = above(anchor_, static_cast<int>(height - laid_.size()), &moved);
    if (moved > 0) {
        set_anchor(anchor);
    }
}

// The last row of the text becomes the bottom row of the view, or the text's first row the top one.
void EditLayout::show_end() {
    int moved = 0;
    set_anchor(above(locate(text_.length()), std::max(rows_, 1) - 1, &moved));
}

namespace {

int estimated_rows(std::size_t bytes, bool wrap, int columns) {
    if (!wrap || columns <= 0 || bytes == 0) {
        return 1;
    }
    const auto width = static_cast<std::size_t>(columns);
    return static_cast<int>((bytes + width - 1) / width);
}

}  // namespace

void EditLayout::scroll_to_row(int row) {
    settle();
    const int lines = text_.line_count();
    int before = 0;
    for (int line = 0; line < lines; ++line) {
        const std::size_t bytes = text_.line_text(line).size();
        const int count = estimated_rows(bytes, wrap_, columns_);
        if (before + count > row || line == lines - 1) {
            const auto into = static_cast<std::size_t>(std::clamp(row - before, 0, count - 1));
            const std::size_t width = wrap_ ? static_cast<std::size_t>(columns_) : 0;
            const auto start = static_cast<std::size_t>(text_.line_index(line));
            show_row_of(start + std::min(into * width, bytes));
            break;
        }
        before += count;
    }
    keep_bottom_filled();
}

ScrollInfo EditLayout::scroll_info() const {
    settle();
    ScrollInfo info;
    info.pageRows = rows_;
    const int firstLine = first_visible_line();
    int total = 0;
    for (int line = 0; line < text_.line_count(); ++line) {
        if (line == firstLine) {
            const auto into = anchor_.first - static_cast<std::size_t>(text_.line_index(line));
            const auto width = static_cast<std::size_t>(std::max(columns_, 1));
            info.firstRow = total + (wrap_ ? static_cast<int>(into / width) : 0);
        }
        total += estimated_rows(text_.line_text(line).size(), wrap_, columns_);
    }
    info.totalRows = total;
    info.firstRow = std::min(info.firstRow, total - 1);
    return info;
}

EditLayout::Row EditLayout::caret_row(Anchor* anchor) const {
    const Anchor found = locate(text_.caret());
    if (anchor != nullptr) {
        *anchor = found;
    }
    return wrap_row(found.first);
}

void EditLayout::move_vertically(CaretMove move, bool extend) {
    Anchor from;
    const Row row = caret_row(&from);
    const std::size_t caret = text_.caret();
    if (goalCaret_ != caret) {
        goalColumn_ = column_of(row, caret);
    }
    const bool page = move == CaretMove::PageUp || move == CaretMove::PageDown;
    const int count = page ? std::max(rows_, 1) : 1;
    int moved = 0;
    Row target = row;
    if (move == CaretMove::Down || move == CaretMove::PageDown) {
        while (moved < count && !is_last(target)) {
            target = wrap_row(target.end);
            ++moved;
        }
    } else {
        target = wrap_row(above(from, count, &moved).first);
        moved = -moved;
    }
    if (page) {
        scroll_rows(moved);
    }
    const std::size_t to = moved != 0 ? offset_at(target, goalColumn_) : caret;
    text_.select(extend ? text_.anchor() : to, to);
    goalCaret_ = to;
    scroll_to_caret();
}

void EditLayout::move_caret(CaretMove move, bool extend) {
    settle();
    const std::size_t caret = text_.caret();
    const bool collapse = !extend && text_.has_selection();
    std::size_t to = caret;
    switch (move) {
        case CaretMove::Left:
            to = collapse ? text_.selection_start() : text_.previous_position(caret);
            break;
        case CaretMove::Right:
            to = collapse ? text_.selection_end() : text_.next_position(caret);
            break;
        case CaretMove::WordLeft:  // a password shows no words
            to = password_ ? 0 : text_.previous_word(caret);
            break;
        case CaretMove::WordRight:
            to = password_ ? text_.length() : text_.next_word(caret);
            break;
        case CaretMove::Home:
            to = caret_row(nullptr).start;
            break;
        case CaretMove::End:
            to = last_position(caret_row(nullptr));
            break;
        case CaretMove::TextStart:
            to = 0;
            break;
        case CaretMove::TextEnd:
            to = text_.length();
            break;
        case CaretMove::Up:
        case CaretMove::Down:
        case CaretMove::PageUp:
        case CaretMove::PageDown:
            move_vertically(move, extend);
            return;
    }
    text_.select(extend ? text_.anchor() : to, to);
    goalCaret_ = NO_GOAL;
    scroll_to_caret();
}

std::size_t EditLayout::hit_test(int column, int row) const {
    settle();
    Row target;
    if (row < 0) {
        int moved = 0;
        target = wrap_row(above(anchor_, upwards(row), &moved).first);
    } else {
        target = has_row(static_cast<std::size_t>(row)) ? laid_[static_cast<std::size_t>(row)]
                                                        : laid_.back();
    }
    const long long cell = static_cast<long long>(std::max(column, 0)) + hscroll_;
    return offset_at(target,
                     static_cast<int>(std::min<long long>(cell, std::numeric_limits<int>::max())));
}

void EditLayout::paint_row(const Row& row, std::size_t selStart, std::size_t selEnd,
                           PaintRow& out) const {
    const std::string_view bytes = text_.text();
    out.start = row.start;
    out.end = row.end;
    int column = 0;
    for (std::size_t at = row.start; at < row.end;) {
        const Extent extent = extent_at(bytes, at, column, password_);
        const int left = column - hscroll_;
        const int right = left + extent.cells;
        if (left >= columns_) {
            break;
        }
        if (extent.cells > 0 && right > 0) {
            const bool selected = at >= selStart && at < selEnd;
            if (left >= 0 && right <= columns_) {
                out.glyphs.push_back(
                    {left, extent.cells, glyph_at(bytes, at, password_), selected, at});
            } else {
                const int from = std::max(left, 0);
                out.glyphs.push_back({from, std::min(right, columns_) - from, U' ', selected, at});
            }
        }
        column += extent.cells;
        at += extent.length;
    }
}

EditPaint EditLayout::paint(bool showSelection) const {
    settle();
    EditPaint paint;
    const std::size_t selStart = showSelection ? text_.selection_start() : 0;
    const std::size_t selEnd = showSelection ? text_.selection_end() : 0;
    const std::size_t caret = text_.caret();
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows_) && has_row(i); ++i) {
        const Row row = laid_[i];
        paint_row(row, selStart, selEnd, paint.rows.emplace_back());
        if (!paint.caretShown && holds(row, caret)) {
            int column = column_of(row, caret) - hscroll_;
            if (wrap_) {  // a row filled to the edge, or blanks hanging past it
                column = std::min(column, columns_ - 1);
            }
            if (column >= 0 && column < columns_) {
                paint.caretShown = true;
                paint.caretColumn = column;
                paint.caretRow = static_cast<int>(i);
            }
        }
    }
    return paint;
}

}  // namespace zirt::platform::user
