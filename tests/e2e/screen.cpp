/*
 * Turns the bytes a program writes to its terminal into a grid of characters that tests can
 * search. feed runs a state machine over the bytes: characters go to print, control characters to
 * control, and finished sequences to escape or csi, which move the cursor, edit the grid or record
 * modes. The parser's state lives in the members, so a character or a sequence may be split
 * between two calls. The queries read the grid and the modes and change nothing. Each row keeps
 * exactly columns_ cells and the cursor stays inside the grid, which the unchecked indexing relies
 * on.
 */
#include "e2e/screen.h"

#include <algorithm>
#include <cstdlib>

namespace zirt::testing {
namespace {

// Splits the code point into groups of six bits behind a lead byte that tells the length: U+2500
// takes the three-byte branch and becomes E2 94 80.
void append_utf8(std::string& out, char32_t glyph) {
    if (glyph < 0x80) {
        out += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
        out += static_cast<char>(0xC0 | (glyph >> 6));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    } else if (glyph < 0x10000) {
        out += static_cast<char>(0xE0 | (glyph >> 12));
        out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (glyph >> 18));
        out += static_cast<char>(0x80 | ((glyph >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    }
}

// The line-drawing set's letters that curses uses for boxes, as the characters they draw.
char32_t line_drawing(char32_t glyph) {
    switch (glyph) {
        case 'j':
            return U'┘';
        case 'k':
            return U'┐';
        case 'l':
            return U'┌';
        case 'm':
            return U'└';
        case 'n':
            return U'┼';
        case 'q':
            return U'─';
        case 't':
            return U'├';
        case 'u':
            return U'┤';
        case 'v':
            return U'┴';
        case 'w':
            return U'┬';
        case 'x':
            return U'│';
        case 'a':
            return U'▒';
        default:
            return glyph;
    }
}

}  // namespace

// The scroll region starts as the whole screen, so bottom_ has to be set from the size here; there
// must be at least one row and one column for the cursor to stand on.
Screen::Screen(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      grid_(static_cast<std::size_t>(rows),
            std::u32string(static_cast<std::size_t>(columns), U' ')),
      bottom_(rows - 1) {}

void Screen::feed(std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (state_) {
            case State::Ground:
                // Each continuation byte adds six bits: E2 94 80 leaves 0x2, then 0x94, then
                // 0x2500, and only the last one prints.
                if (utf8Left_ > 0 && (byte & 0xC0) == 0x80) {
                    utf8_ = (utf8_ << 6) | (byte & 0x3F);
                    if (--utf8Left_ == 0) {
                        print(utf8_);
                    }
                    continue;
                }
                // Any other byte abandons an unfinished character without a mark and is then
                // handled for itself.
                utf8Left_ = 0;
                if (byte == 0x1B) {
                    state_ = State::Escape;
                    sequence_.clear();
                } else if (byte < 0x20 || byte == 0x7F) {
                    control(byte);
                } else if (byte < 0x80) {
                    print(byte);
                } else if ((byte & 0xE0) == 0xC0) {
                    utf8_ = byte & 0x1F;
                    utf8Left_ = 1;
                } else if ((byte & 0xF0) == 0xE0) {
                    utf8_ = byte & 0x0F;
                    utf8Left_ = 2;
                } else if ((byte & 0xF8) == 0xF0) {
                    utf8_ = byte & 0x07;
                    utf8Left_ = 3;
                } else {
                    // A continuation byte with no lead before it, or a byte from F8 up, shows as
                    // the replacement character.
                    print(U'\uFFFD');
                }
                break;
            case State::Escape:
                if (byte == '[') {
                    state_ = State::Csi;
                } else if (byte == ']' || byte == 'P' || byte == '_' || byte == '^') {
                    state_ = State::String;
                } else if (byte == '(' || byte == ')' || byte == '*' || byte == '+') {
                    // Remembers which character set is being chosen, since the next byte names the
                    // set and only the choice made with '(' affects what print draws.
                    sequence_ = static_cast<char>(byte);
                    state_ = State::Charset;
                } else {
                    state_ = State::Ground;
                    escape(byte);
                }
                break;
            case State::Charset:
                if (sequence_ == "(") {
                    lineDrawing_ = byte == '0';
                }
                state_ = State::Ground;
                break;
            case State::Csi:
                // A byte from 0x40 to 0x7E ends the sequence and names its action; the digits,
                // semicolons and '?' before it are collected for parameter to read.
                if (byte >= 0x40 && byte <= 0x7E) {
                    state_ = State::Ground;
                    csi(byte);
                } else {
                    sequence_ += static_cast<char>(byte);
                }
                break;
            case State::String:  // OSC, DCS and the like: read to BEL or ST and dropped
                if (byte == 0x07) {
                    state_ = State::Ground;
                } else if (byte == 0x1B) {
                    state_ = State::StringEscape;
                }
                break;
            case State::StringEscape:
                // ESC ends the string only together with a backslash; followed by anything else it
                // counts as part of the string.
                state_ = byte == '\\' ? State::Ground : State::String;
                break;
        }
    }
}

// Wrapping is put off until the next glyph. On 80 columns the 80th glyph leaves the cursor in
// column 79 with pendingWrap_ set, and the 81st first moves to the next row. So filling the bottom
// right cell does not scroll the screen by itself. With mode 7 off the last cell is simply
// overwritten.
void Screen::print(char32_t glyph) {
    if (lineDrawing_) {
        glyph = line_drawing(glyph);
    }
    if (pendingWrap_ && mode(7)) {
        column_ = 0;
        line_feed();
    }
    pendingWrap_ = false;
    grid_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = glyph;
    // Kept after translation for csi's 'b'; a box character passes through line_drawing unchanged
    // when it is printed again.
    last_ = glyph;
    if (column_ + 1 < columns_) {
        ++column_;
    } else {
        pendingWrap_ = true;
    }
}

void Screen::control(unsigned char byte) {
    switch (byte) {
        case '\r':
            column_ = 0;
            pendingWrap_ = false;
            break;
        case '\n':
        // Vertical tab and form feed act as a line feed. The column stays, since going back to
        // column 0 takes a carriage return of its own.
        case 0x0B:
        case 0x0C:
            line_feed();
            break;
        case '\b':
            column_ = std::max(0, column_ - 1);
            pendingWrap_ = false;
            break;
        case '\t':
            // Tab stops are every eight columns: column 3 goes to 8, column 8 to 16, and on 80
            // columns 75 would give 80 and is held at 79.
            column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
            break;
        default:
            break;
    }
}

void Screen::escape(unsigned char final) {
    switch (final) {
        case '7':
            savedRow_ = row_;
            savedColumn_ = column_;
            break;
        case '8':
            row_ = savedRow_;
            column_ = savedColumn_;
            pendingWrap_ = false;
            break;
        case 'D':
            line_feed();
            break;
        case 'E':
            column_ = 0;
            line_feed();
            break;
        case 'M':
            // The reverse of a line feed: at the top margin the region moves down instead of the
            // cursor moving up.
            if (row_ == top_) {
                scroll_down(top_, bottom_, 1);
            } else if (row_ > 0) {
                --row_;
            }
            break;
        // A full reset keeps only the size: modes, margins, saved cells and character set return
        // to their defaults. feed can go on afterwards because it walks the caller's bytes and its
        // state is Ground either way.
        case 'c':
            *this = Screen(rows_, columns_);
            break;
        default:  // ESC = and ESC > (keypad modes) and the rest change nothing shown
            break;
    }
}

void Screen::line_feed() {
    pendingWrap_ = false;
    // Only the region's last row scrolls. A cursor below the region moves down to the screen's
    // last row and then stays there.
    if (row_ == bottom_) {
        scroll_up(top_, bottom_, 1);
    } else if (row_ + 1 < rows_) {
        ++row_;
    }
}

// The erase comes first and shortens the grid by one, so inserting at bottom lands just after the
// region's old last row. With rows A B C D E and region 1 to 3, one step gives A C D, a blank, E:
// the rows outside the region keep their places.
void Screen::scroll_up(int top, int bottom, int count) {
    for (int i = 0; i < count; ++i) {
        grid_.erase(grid_.begin() + top);
        grid_.insert(grid_.begin() + bottom,
                     std::u32string(static_cast<std::size_t>(columns_), U' '));
    }
}

// Mirrors scroll_up: dropping the bottom row first keeps the rows below the region in place. A B C
// D E with region 1 to 3 becomes A, a blank, B C E.
void Screen::scroll_down(int top, int bottom, int count) {
    for (int i = 0; i < count; ++i) {
        grid_.erase(grid_.begin() + bottom);
        grid_.insert(grid_.begin() + top, std::u32string(static_cast<std::size_t>(columns_), U' '));
    }
}

// Blanks the cells [from, to). Both ends are clamped to the row, so a caller may pass a count that
// runs past the edge.
void Screen::clear(int row, int from, int to) {
    auto& line = grid_[static_cast<std::size_t>(row)];
    for (int column = std::max(0, from); column < std::min(to, columns_); ++column) {
        line[static_cast<std::size_t>(column)] = U' ';
    }
}

// Finds the parameter by counting semicolons. For "?1049;25", index 0 gives 1049, index 1 gives 25
// and index 2 the fallback, as does an empty parameter.
int Screen::parameter(std::size_t index, int fallback) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        start = sequence_.find(';', start);
        if (start == std::string::npos) {
            return fallback;
        }
        ++start;
    }
    const char* text = sequence_.c_str() + start;
    while (*text == '?' || *text == '>' || *text == '=') {
        ++text;
    }
    if (*text < '0' || *text > '9') {
        return fallback;
    }
    const int value = std::atoi(text);
    // Zero means "default" where the default is positive, so a cursor move by 0 moves by 1. With a
    // fallback of 0 or -1 a written zero stays zero.
    return value == 0 && fallback > 0 ? fallback : value;
}

void Screen::set_modes(bool on) {
    if (sequence_.empty() || sequence_[0] != '?') {
        return;  // ANSI modes (insert mode) curses only turns off
    }
    for (std::size_t i = 0;; ++i) {
        // The fallback of -1 cannot be a written number, so it marks the end of the list.
        const int number = parameter(i, -1);
        if (number < 0) {
            return;
        }
        // The switch has to come before the mode is stored: switch_screen asks the modes which
        // screen is showing, and with the new value already there it would see nothing to do.
        if (number == 1049 || number == 47 || number == 1047) {
            switch_screen(on);
        }
        modes_[number] = on;
    }
}

void Screen::switch_screen(bool alternate) {
    const bool shown = mode(1049) || mode(47) || mode(1047);
    // Asking again for the screen already shown changes nothing; otherwise a second switch on
    // would save the alternate screen over the normal one.
    if (alternate == shown) {
        return;
    }
    if (alternate) {
        savedGrid_ = grid_;
        grid_.assign(static_cast<std::size_t>(rows_),
                     std::u32string(static_cast<std::size_t>(columns_), U' '));
    } else if (!savedGrid_.empty()) {
        grid_ = savedGrid_;
    }
}

void Screen::csi(unsigned char final) {
    // Used by '@' and 'P' alone, which edit inside the row; cases that move rows or swap the grid
    // must not touch this reference afterwards.
    auto& line = grid_[static_cast<std::size_t>(row_)];
    const int n = parameter(0, 1);
    const bool privateMode = !sequence_.empty() && sequence_[0] == '?';
    // Colour and mode changes keep a pending wrap, so a colour change between the last glyph of a
    // row and the next one does not lose the line break.
    if (final != 'm' && final != 'h' && final != 'l') {
        pendingWrap_ = false;
    }
    switch (final) {
        case '@':
            line.insert(static_cast<std::size_t>(column_), static_cast<std::size_t>(n), U' ');
            // Cuts off what was pushed past the right edge: on four columns, inserting 2 at column
            // 1 of "abcd" leaves "a", two blanks and "b".
            line.resize(static_cast<std::size_t>(columns_));
            break;
        case 'A':
            // The top margin stops the cursor only if it starts at or below it. With top_ at 5,
            // going up 10 from row 7 ends at 5, but from row 3 at 0. 'B' does the same with the
            // bottom margin.
            row_ = std::max(row_ < top_ ? 0 : top_, row_ - n);
            break;
        case 'B':
            row_ = std::min(row_ > bottom_ ? rows_ - 1 : bottom_, row_ + n);
            break;
        case 'C':
            column_ = std::min(columns_ - 1, column_ + n);
            break;
        case 'D':
            column_ = std::max(0, column_ - n);
            break;
        case 'E':
            row_ = std::min(rows_ - 1, row_ + n);
            column_ = 0;
            break;
        case 'F':
            row_ = std::max(0, row_ - n);
            column_ = 0;
            break;
        case 'G':
        case '`':
            column_ = std::clamp(n - 1, 0, columns_ - 1);
            break;
        case 'H':
        case 'f':
            // Positions are sent counting from 1 and kept from 0; with no parameters the cursor
            // goes to the top left.
            row_ = std::clamp(parameter(0, 1) - 1, 0, rows_ - 1);
            column_ = std::clamp(parameter(1, 1) - 1, 0, columns_ - 1);
            break;
        case 'J': {
            const int what = parameter(0, 0);
            if (what == 0) {
                clear(row_, column_, columns_);
                for (int r = row_ + 1; r < rows_; ++r) {
                    clear(r, 0, columns_);
                }
            } else if (what == 1) {
                clear(row_, 0, column_ + 1);
                for (int r = 0; r < row_; ++r) {
                    clear(r, 0, columns_);
                }
            } else {
                for (int r = 0; r < rows_; ++r) {
                    clear(r, 0, columns_);
                }
            }
            break;
        }
        case 'K': {
            const int what = parameter(0, 0);
            // 0 erases from the cursor to the end, 1 from the start through the cursor, and other
            // values the whole row.
            clear(row_, what == 0 ? column_ : 0, what == 1 ? column_ + 1 : columns_);
            break;
        }
        case 'L':
            // Inserting or deleting lines scrolls the part of the region from the cursor's row
            // down; outside the margins it is ignored.
            if (row_ >= top_ && row_ <= bottom_) {
                scroll_down(row_, bottom_, n);
            }
            break;
        case 'M':
            if (row_ >= top_ && row_ <= bottom_) {
                scroll_up(row_, bottom_, n);
            }
            break;
        case 'P':
            line.erase(static_cast<std::size_t>(column_),
                       std::min<std::size_t>(static_cast<std::size_t>(n),
                                             line.size() - static_cast<std::size_t>(column_)));
            // Fills the right end with blanks so the row gets back its full width.
            line.resize(static_cast<std::size_t>(columns_), U' ');
            break;
        case 'S':
            scroll_up(top_, bottom_, n);
            break;
        case 'T':
            scroll_down(top_, bottom_, n);
            break;
        case 'X':
            clear(row_, column_, column_ + n);
            break;
        case 'b':
            for (int i = 0; i < n; ++i) {
                print(last_);
            }
            break;
        case 'd':
            row_ = std::clamp(n - 1, 0, rows_ - 1);
            break;
        case 'h':
            set_modes(true);
            break;
        case 'l':
            set_modes(false);
            break;
        case 'r':
            // With '?' this final byte is not about margins and must not move them.
            if (!privateMode) {
                top_ = std::clamp(parameter(0, 1) - 1, 0, rows_ - 1);
                // The lower bound is top_, so the region never has its bottom above its top.
                // "5;20" gives rows 4 to 19.
                bottom_ = std::clamp(parameter(1, rows_) - 1, top_, rows_ - 1);
                row_ = 0;
                column_ = 0;
            }
            break;
        // Shares one saved position with ESC 7 and ESC 8, so either pair overwrites the other's.
        case 's':
            savedRow_ = row_;
            savedColumn_ = column_;
            break;
        case 'u':
            row_ = savedRow_;
            column_ = savedColumn_;
            break;
        default:  // m (colours), t (window), n and c (reports) leave the text alone
            break;
    }
}

std::string Screen::row(int index) const {
    std::u32string line = grid_[static_cast<std::size_t>(index)];
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased
    // and the result is empty.
    line.erase(line.find_last_not_of(U' ') + 1);
    std::string out;
    for (const char32_t glyph : line) {
        append_utf8(out, glyph);
    }
    return out;
}

std::string Screen::cells(int row, int from, int to) const {
    const std::u32string& line = grid_[static_cast<std::size_t>(row)];
    std::string out;
    for (int column = std::max(0, from); column < std::min(to, columns_); ++column) {
        append_utf8(out, line[static_cast<std::size_t>(column)]);
    }
    return out;
}

int Screen::column_of(int row, std::u32string_view text) const {
    // Searches code points rather than UTF-8, so the index is the column: "ab" after one box
    // character is found at 1, not at byte 3.
    const std::size_t found = grid_[static_cast<std::size_t>(row)].find(text);
    return found == std::u32string::npos ? -1 : static_cast<int>(found);
}

std::string Screen::text() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) {
        out += row(r);
        out += '\n';
    }
    return out;
}

bool Screen::shows(std::string_view text) const {
    return row_of(text) >= 0;
}

int Screen::row_of(std::string_view text) const {
    for (int r = 0; r < rows_; ++r) {
        // Compares with the trimmed row, so text that wraps onto a second row, or that ends in
        // blanks at the end of a row, is not found.
        if (row(r).find(text) != std::string::npos) {
            return r;
        }
    }
    return -1;
}

bool Screen::mode(int number) const {
    const auto found = modes_.find(number);
    if (found != modes_.end()) {
        return found->second;
    }
    return number == 7;  // autowrap is on until turned off
}

}  // namespace zirt::testing
