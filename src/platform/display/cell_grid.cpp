/*
 * Keeps a screen as one row-major array of cells with a damaged column range for each row, and
 * draws clipped glyphs, text, fills and boxes into it. Drawing calls add the canvas origin to
 * their positions, clip them, and reach the grid through put or put_run. Both rely on store, which
 * widens a row's damage when a cell changes and blanks the stranded half of a wide character;
 * put_run skips it only for cells strictly inside a run. Damage builds up until clear_damage,
 * while resize marks the whole grid again.
 */
#include "platform/display/cell_grid.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/display/glyphs.h"

namespace zirt::display {
namespace {

// at() hands this out by reference, so it needs static lifetime.
const Cell OUTSIDE{};

bool is_wide(char32_t glyph) {
    return glyph_width(glyph) == 2;
}

// Canvas arithmetic runs in long long so that no position a caller passes can overflow.
int saturate(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Leading with 0LL makes the whole sum long long before it is saturated. Each edge saturates on
// its own: columns 0 to INT_MAX moved by 5 become 5 to INT_MAX, so the edges stay in order
// although the width shrinks.
CellRect offset(const CellRect& rect, int columns, int rows) {
    return {saturate(0LL + rect.left + columns), saturate(0LL + rect.top + rows),
            saturate(0LL + rect.right + columns), saturate(0LL + rect.bottom + rows)};
}

// Takes long long so that a position can be tested before it is narrowed; one that passes lies
// between int edges and therefore fits an int.
bool inside(const CellRect& rect, long long column, long long row) {
    return column >= rect.left && column < rect.right && row >= rect.top && row < rect.bottom;
}

// Draws one shown glyph with its left cell at grid (column, row), within `clip`; returns its
// width. A wide glyph cut by the clip leaves a blank in its visible half.
int draw_glyph(CellGrid& grid, const CellRect& clip, long long column, long long row,
               char32_t glyph, Style style) {
    const int width = glyph_width(glyph);
    const bool first = width > 0 && inside(clip, column, row);
    const bool second = width == 2 && inside(clip, column + 1, row);
    // With a clip over columns 0 to 2, a wide glyph at column 2 has only its first half inside and
    // leaves a blank at 2. At column -1 only its second half is inside, which leaves a blank at 0.
    if (first) {
        const bool whole = width == 1 || second;
        grid.put(static_cast<int>(column), static_cast<int>(row), {whole ? glyph : U' ', style});
    } else if (second) {
        grid.put(static_cast<int>(column + 1), static_cast<int>(row), {U' ', style});
    }
    // The width is returned even when nothing was drawn, so text() keeps advancing through glyphs
    // hidden left of the clip.
    return width;
}

}  // namespace

CellSize accepted_screen_size(CellSize size) {
    return {std::clamp(size.columns, 0, LARGEST_SCREEN_SIDE),
            std::clamp(size.rows, 0, LARGEST_SCREEN_SIDE)};
}

CellRect CellRect::intersect(const CellRect& other) const {
    // Rectangles that do not meet give crossed edges here: columns 0 to 3 and 5 to 8 yield left 5
    // and right 3, which empty() detects.
    const CellRect common{std::max(left, other.left), std::max(top, other.top),
                          std::min(right, other.right), std::min(bottom, other.bottom)};
    return common.empty() ? CellRect{} : common;
}

// ---- CellGrid

// A new grid is all damaged: none of it has been shown yet.
CellGrid::CellGrid(CellSize size) {
    resize(size);
}

// Does no range check; callers must pass a position inside the current size_.
std::size_t CellGrid::index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(size_.columns) +
           static_cast<std::size_t>(column);
}

void CellGrid::resize(CellSize size) {
    // Cutting comes before the allocation: negative sides become 0 instead of wrapping in the cast
    // to size_t, and the grid never exceeds LARGEST_SCREEN_SIDE squared cells.
    size = accepted_screen_size(size);
    std::vector<Cell> cells(static_cast<std::size_t>(size.columns) *
                            static_cast<std::size_t>(size.rows));
    const int keepColumns = std::min(size.columns, size_.columns);
    const int keepRows = std::min(size.rows, size_.rows);
    for (int row = 0; row < keepRows; ++row) {
        // index() still multiplies by the old width, because size_ changes only after this loop;
        // the destination offset has to use the new width.
        const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(index(0, row));
        const auto to = cells.begin() + static_cast<std::ptrdiff_t>(row) * size.columns;
        std::copy(from, from + keepColumns, to);
        // A wide glyph whose right half was cut off cannot be shown any more.
        if (keepColumns > 0 && is_wide(to[keepColumns - 1].glyph)) {
            to[keepColumns - 1].glyph = U' ';
        }
    }
    size_ = size;
    cells_ = std::move(cells);
    // damage_all only fills existing entries, so the vector must first get one entry per new row.
    damage_.assign(static_cast<std::size_t>(size.rows), {0, 0});
    damage_all();
}

const Cell& CellGrid::at(int column, int row) const {
    if (column < 0 || row < 0 || column >= size_.columns || row >= size_.rows) {
        return OUTSIDE;
    }
    return cells_[index(column, row)];
}

void CellGrid::put(int column, int row, const Cell& cell) {
    if (column < 0 || row < 0 || column >= size_.columns || row >= size_.rows) {
        return;
    }
    if (cell.glyph == CONTINUATION_GLYPH && (column == 0 || !is_wide(at(column - 1, row).glyph))) {
        store(column, row, {U' ', cell.style});
    } else if (is_wide(cell.glyph) && column + 1 == size_.columns) {
        store(column, row, {U' ', cell.style});
    } else if (is_wide(cell.glyph)) {
        // Two stores repair both sides. With wide glyphs over columns 0-1 and 2-3, a wide glyph
        // put at column 1 blanks column 0 through the first store and column 3 through the second.
        store(column, row, cell);
        store(column + 1, row, {CONTINUATION_GLYPH, cell.style});
    } else {
        store(column, row, cell);
    }
}

void CellGrid::put_run(int left, int right, int row, const Cell& value) {
    left = std::max(left, 0);
    right = std::min(right, size_.columns);
    // These values need put's checks cell by cell, since a wide glyph writes two cells and a
    // continuation depends on its left neighbour. An empty range runs no iterations, and put
    // ignores a row outside the grid.
    if (row < 0 || row >= size_.rows || left >= right || value.glyph == CONTINUATION_GLYPH ||
        is_wide(value.glyph)) {
        for (int column = left; column < right; ++column) {
            put(column, row, value);
        }
        return;
    }
    // The ends first, as put would find them: a wide glyph left of the run or one whose right
    // half the run's end leaves loses that other half.
    store(left, row, value);
    // A run of one column was finished by the store above.
    if (right - 1 > left) {
        store(right - 1, row, value);
    }
    Cell* cells = &cell(0, row);
    int first = right;
    int last = left;
    // Inner cells need no repair: the other half of any wide character found here is also inside
    // the run and gets overwritten too. Only cells that differ count, so redrawing the same
    // content adds no damage.
    for (int column = left + 1; column < right - 1; ++column) {
        if (!(cells[column] == value)) {
            cells[column] = value;
            first = std::min(first, column);
            last = column + 1;
        }
    }
    if (first < last) {
        auto& [from, to] = damage_[static_cast<std::size_t>(row)];
        // first and last cover just the inner changes; the two ends were already recorded by
        // store.
        if (from >= to) {
            from = first;
            to = last;
        } else {
            from = std::min(from, first);
            to = std::max(to, last);
        }
    }
}

void CellGrid::store(int column, int row, const Cell& value) {
    Cell& target = cell(column, row);
    // An unchanged cell cuts no wide character, so skipping the repairs as well as the damage is
    // correct.
    if (target == value) {
        return;
    }
    // target refers into the grid, so the old value has to be copied before the overwrite for the
    // checks below.
    const Cell old = target;
    target = value;
    auto& [first, last] = damage_[static_cast<std::size_t>(row)];
    // A clean row holds {0, 0}; merging with that would stretch the range back to column 0. A
    // change at column 7 must give [7, 8), not [0, 8).
    if (first >= last) {
        first = column;
        last = column + 1;
    } else {
        first = std::min(first, column);
        last = std::max(last, column + 1);
    }
    // Overwriting one half of a wide character blanks the other half. Each check looks at the
    // neighbour as it is now, so a repair never undoes the write that caused it.
    if (old.glyph == CONTINUATION_GLYPH && value.glyph != CONTINUATION_GLYPH && column > 0 &&
        is_wide(at(column - 1, row).glyph)) {
        // The recursion stops after one step: the repaired neighbour finds the new value here,
        // which no longer pairs with it. The blank keeps the neighbour's own style.
        store(column - 1, row, {U' ', at(column - 1, row).style});
    }
    if (is_wide(old.glyph) && !is_wide(value.glyph) && column + 1 < size_.columns &&
        at(column + 1, row).glyph == CONTINUATION_GLYPH) {
        store(column + 1, row, {U' ', at(column + 1, row).style});
    }
}

std::pair<int, int> CellGrid::damage(int row) const {
    if (row < 0 || row >= size_.rows) {
        return {0, 0};
    }
    return damage_[static_cast<std::size_t>(row)];
}

bool CellGrid::damaged() const {
    return std::any_of(damage_.begin(), damage_.end(),
                       [](const std::pair<int, int>& range) { return range.first < range.second; });
}

void CellGrid::clear_damage() {
    std::fill(damage_.begin(), damage_.end(), std::pair<int, int>{0, 0});
}

void CellGrid::damage_all() {
    std::fill(damage_.begin(), damage_.end(), std::pair<int, int>{0, size_.columns});
}

std::string CellGrid::row_text(int row) const {
    std::string line;
    if (row < 0 || row >= size_.rows) {
        return line;
    }
    for (int column = 0; column < size_.columns; ++column) {
        const char32_t glyph = at(column, row).glyph;
        // A wide character adds one code point for two cells, so a line can hold fewer characters
        // than the grid has columns.
        if (glyph != CONTINUATION_GLYPH) {
            line += encode_utf8(glyph);
        }
    }
    return line;
}

std::string CellGrid::text() const {
    std::string all;
    for (int row = 0; row < size_.rows; ++row) {
        if (row > 0) {
            all += '\n';
        }
        all += row_text(row);
    }
    return all;
}

// ---- Canvas

Canvas::Canvas(CellGrid& grid, CellRect clip, int originColumn, int originRow)
    : grid_(grid),
      clip_(clip.intersect({0, 0, grid.size().columns, grid.size().rows})),
      originColumn_(originColumn),
      originRow_(originRow) {}

Canvas Canvas::sub(const CellRect& area) const {
    const CellRect target = offset(area, originColumn_, originRow_);
    // The origin is the unclipped corner of the area, so positions stay put when part of it is
    // hidden. If two columns are cut off on the left, the first visible column is still column 2
    // of the new canvas.
    return Canvas(grid_, clip_.intersect(target), target.left, target.top);
}

void Canvas::put(int column, int row, char32_t glyph, Style style) {
    draw_glyph(grid_, clip_, 0LL + originColumn_ + column, 0LL + originRow_ + row,
               display_glyph(glyph), style);
}

void Canvas::fill(const CellRect& area, char32_t glyph, Style style) {
    const char32_t shown = display_glyph(glyph);
    const int width = glyph_width(shown);
    const CellRect target = offset(area, originColumn_, originRow_);
    const CellRect visible = clip_.intersect(target);
    // Zero width must leave here, because the code below divides by width and steps by it.
    if (visible.empty() || width == 0) {
        return;
    }
    if (width == 1) {
        for (int row = visible.top; row < visible.bottom; ++row) {
            grid_.put_run(visible.left, visible.right, row, {shown, style});
        }
        return;
    }
    // Start at the glyph that covers the first visible column, so wide glyphs keep their places.
    const long long first = target.left + (0LL + visible.left - target.left) / width * width;
    // With the area starting at column 0 and column 3 the first visible one, first is 2: that
    // glyph leaves a blank in column 3 and the next starts at 4.
    for (int row = visible.top; row < visible.bottom; ++row) {
        for (long long column = first; column < visible.right; column += width) {
            // Clipping to visible rather than clip_ also stops a wide glyph at the area's right
            // edge: five columns get two glyphs and a blank.
            draw_glyph(grid_, visible, column, row, shown, style);
        }
    }
}

int Canvas::text(int column, int row, const std::u32string& glyphs, Style style) {
    const long long start = 0LL + originColumn_ + column;
    const long long gridRow = 0LL + originRow_ + row;
    long long next = start;
    for (const char32_t glyph : glyphs) {
        if (next >= clip_.right) {
            break;
        }
        next += draw_glyph(grid_, clip_, next, gridRow, display_glyph(glyph), style);
    }
    // A wide glyph cut at the right edge must not report a column beyond the clip.
    next = std::min(next, std::max(start, 0LL + clip_.right));
    // Back to canvas coordinates. Text starting at or beyond the clip's right edge returns its own
    // column unchanged, since the limit is never below start.
    return saturate(next - originColumn_);
}

BoxGlyphs box_glyphs(Lines lines) {
    return lines == Lines::Double ? BoxGlyphs{U'═', U'║', U'╔', U'╗', U'╚', U'╝'}
                                  : BoxGlyphs{U'─', U'│', U'┌', U'┐', U'└', U'┘'};
}

void Canvas::box(const CellRect& area, Style style, Lines lines) {
    if (area.empty()) {
        return;
    }
    const BoxGlyphs glyphs = box_glyphs(lines);
    // The difference of two int edges can exceed int, hence long long.
    const long long width = 0LL + area.right - area.left;
    const long long height = 0LL + area.bottom - area.top;
    if (width == 1 && height == 1) {
        put(area.left, area.top, U'□', style);
    } else if (height == 1) {
        fill(area, glyphs.horizontal, style);
    } else if (width == 1) {
        fill(area, glyphs.vertical, style);
    } else {
        // From here right and bottom are the last column and row themselves, not one past them.
        const int right = area.right - 1;
        const int bottom = area.bottom - 1;
        // The edges leave out the corners. In a box two columns wide this range is empty and fill
        // draws nothing, leaving just the corners in that row.
        fill({area.left + 1, area.top, right, area.top + 1}, glyphs.horizontal, style);
        fill({area.left + 1, bottom, right, area.bottom}, glyphs.horizontal, style);
        fill({area.left, area.top + 1, area.left + 1, bottom}, glyphs.vertical, style);
        fill({right, area.top + 1, area.right, bottom}, glyphs.vertical, style);
        put(area.left, area.top, glyphs.topLeft, style);
        put(right, area.top, glyphs.topRight, style);
        put(area.left, bottom, glyphs.bottomLeft, style);
        put(right, bottom, glyphs.bottomRight, style);
    }
}

}  // namespace zirt::display
