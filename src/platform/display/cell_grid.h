// The screen model: a grid of character cells with a damaged range per row, drawn by the window
// layer and flushed by the backend. Cells hold Unicode code points; the layer decides how bytes of
// the program's text become code points (glyphs.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zirt::display {

struct CellSize {
    int columns = 0;
    int rows = 0;

    bool operator==(const CellSize&) const = default;
};

// The largest screen a backend accepts, on either side. A terminal can report 65535 x 65535 (a
// broken or hostile size report), which would be 32 GiB of cells; a larger terminal shows the
// first 1000 columns and rows. It also keeps screen pixels (cells of 9 x 16) within the signed 16
// bits that mouse messages carry them in.
inline constexpr int LARGEST_SCREEN_SIDE = 1000;

// `size` with each side cut to 0 .. LARGEST_SCREEN_SIDE.
CellSize accepted_screen_size(CellSize size);

struct CellRect {
    int left = 0;    // first column
    int top = 0;     // first row
    int right = 0;   // one past the last column
    int bottom = 0;  // one past the last row

    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int column, int row) const {
        return column >= left && column < right && row >= top && row < bottom;
    }
    // The common part; an empty result is always CellRect{}.
    CellRect intersect(const CellRect& other) const;

    bool operator==(const CellRect&) const = default;
};

enum class Color : std::uint8_t {
    Black,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    White,
    Gray,
    BrightRed,
    BrightGreen,
    BrightYellow,
    BrightBlue,
    BrightMagenta,
    BrightCyan,
    BrightWhite,
    // The terminal's own foreground or background colour, whatever its theme: text drawn in it
    // reads on dark and on light terminals alike.
    Default,
};

enum Attribute : std::uint8_t {
    ATTR_NONE = 0,
    ATTR_BOLD = 0x01,
    ATTR_UNDERLINE = 0x02,
    ATTR_REVERSE = 0x04,
    ATTR_DIM = 0x08,
};

struct Style {
    Color foreground = Color::Default;
    Color background = Color::Default;
    std::uint8_t attributes = ATTR_NONE;

    bool operator==(const Style&) const = default;
};

struct Cell {
    char32_t glyph = U' ';
    Style style;

    bool operator==(const Cell&) const = default;
};

// The glyph of the right-hand cell of a wide (two-cell) character. The terminal draws the wide
// character over both cells, so this cell is never drawn by itself and row_text skips it. No text
// produces U+0000 as a glyph (a NUL byte shows as U+2400), so the value cannot be mistaken.
inline constexpr char32_t CONTINUATION_GLYPH = U'\0';

class CellGrid {
  public:
    explicit CellGrid(CellSize size = {});

    CellSize size() const { return size_; }
    // Keeps what fits, blanks the rest, and damages everything. The size is cut as
    // accepted_screen_size cuts it.
    void resize(CellSize size);

    // A cell outside the grid reads as a blank.
    const Cell& at(int column, int row) const;
    // Writes outside the grid are ignored. A write that changes a cell damages its row range.
    // The grid keeps wide characters whole, since a terminal cannot show half of one: a wide glyph
    // also writes CONTINUATION_GLYPH to its right (or becomes a blank in the last column), a
    // continuation written anywhere but right of a wide glyph becomes a blank, and overwriting
    // either half of a wide character blanks the other half.
    void put(int column, int row, const Cell& cell);
    // put of one narrow cell over the columns [left, right) of a row (clipped to the grid), with
    // the same result; the halves of wide characters can only be cut at the two ends.
    void put_run(int left, int right, int row, const Cell& cell);

    // Damage of one row as [first, last) columns; empty when the row is clean.
    std::pair<int, int> damage(int row) const;
    bool damaged() const;
    void clear_damage();
    void damage_all();

    // One line of text per row, trailing blanks kept, each glyph as UTF-8: what a test compares.
    std::string row_text(int row) const;
    std::string text() const;

    // Where the terminal's cursor goes (the caret of the focused control); -1 hides it.
    void set_cursor(int column, int row) {
        cursorColumn_ = column;
        cursorRow_ = row;
    }
    int cursor_column() const { return cursorColumn_; }
    int cursor_row() const { return cursorRow_; }

  private:
    Cell& cell(int column, int row) { return cells_[index(column, row)]; }
    std::size_t index(int column, int row) const;
    // Writes one cell, damaging it when it changes, and repairs a wide character it cut in half.
    void store(int column, int row, const Cell& cell);

    CellSize size_;
    std::vector<Cell> cells_;
    std::vector<std::pair<int, int>> damage_;
    int cursorColumn_ = -1;
    int cursorRow_ = -1;
};

// The lines a box is drawn with.
enum class Lines : std::uint8_t { Single, Double };

// The glyphs of a box's edges and corners.
struct BoxGlyphs {
    char32_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};
BoxGlyphs box_glyphs(Lines lines);

// Draws into a grid through a clip rectangle and an origin; every position is relative to the
// origin and nothing lands outside the clip (but for the other half of a wide character that a
// drawing cuts, which the grid blanks). A canvas borrows the grid and must not outlive it.
//
// Glyphs are drawn as display_glyph() shows them: control code points as their pictures, combining
// marks and other zero-width code points not at all, wide characters over two cells. A wide
// character of which only one cell lies inside the clip draws that cell as a blank.
class Canvas {
  public:
    // The clip is cut to the grid.
    Canvas(CellGrid& grid, CellRect clip, int originColumn, int originRow);

    CellRect clip() const { return clip_; }  // in grid coordinates
    int origin_column() const { return originColumn_; }
    int origin_row() const { return originRow_; }
    // A canvas for a part of this one: the clip narrowed to `area` (relative to this origin) and
    // the origin moved to its corner.
    Canvas sub(const CellRect& area) const;

    // One glyph with its left cell at (column, row); a zero-width glyph draws nothing.
    void put(int column, int row, char32_t glyph, Style style);
    // Every cell of `area`; a wide glyph repeats every two cells and an odd last cell is a blank.
    void fill(const CellRect& area, char32_t glyph, Style style);
    // Draws code points from the left, one cell each (two for wide ones, none for zero-width
    // ones), stopping at the clip; returns the column after the last cell drawn. Example: "a中b"
    // at column 0 in a clip 3 wide draws 'a', '中' over columns 1-2, and returns 3.
    int text(int column, int row, const std::u32string& glyphs, Style style);
    // A one-cell box along the edges of `area`: ┌─┐ │ │ └─┘, or with double lines ╔═╗ ║ ║ ╚═╝.
    // An area one row high is a line of ─ (═), one column wide a line of │ (║), a single cell □.
    void box(const CellRect& area, Style style, Lines lines = Lines::Single);

  private:
    CellGrid& grid_;
    CellRect clip_;
    int originColumn_;
    int originRow_;
};

}  // namespace zirt::display
