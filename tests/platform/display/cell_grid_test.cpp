/*
 * Checks a grid of styled character cells and the clipped canvas that draws into it. Most tests
 * build a small grid of ASCII rows with its damage cleared, write to it, and compare the resulting
 * rows, the damaged column range or the returned column with literal values. Three rules run
 * through them: writes outside the bounds are dropped, even at the ends of int; a two-cell
 * character is kept whole or blanked; and a row's damage is one half-open range. Many tests are
 * tables of cases, each run on a fresh grid so that no case sees another's writes.
 */
#include "platform/display/cell_grid.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <utility>

#include "platform/display/display_printers.h"

namespace {

using zirt::display::Canvas;
using zirt::display::Cell;
using zirt::display::CellGrid;
using zirt::display::CellRect;
using zirt::display::CellSize;
using zirt::display::Color;
using zirt::display::CONTINUATION_GLYPH;
using zirt::display::Style;

// The two styles differ, so rewriting a glyph with the other one changes the cell although its
// text stays the same.
const Style PLAIN{};
const Style RED{Color::Red, Color::Black, zirt::display::ATTR_NONE};

// Rows joined as CellGrid::text joins them.
std::string lines(std::initializer_list<const char*> rows) {
    std::string all;
    // Empty before the first row, so newlines stand only between rows and none ends the text.
    const char* separator = "";
    for (const char* row : rows) {
        all += separator;
        all += row;
        separator = "\n";
    }
    return all;
}

// A clean grid of the given rows of ASCII text.
CellGrid grid_of(std::initializer_list<const char*> rows) {
    // The first row sets the width, so the list must not be empty and the rows should be equally
    // long: cells beyond the width are dropped, and a short row leaves blanks.
    const int columns = static_cast<int>(std::char_traits<char>::length(*rows.begin()));
    CellGrid grid({columns, static_cast<int>(rows.size())});
    int row = 0;
    for (const char* text : rows) {
        for (int column = 0; text[column] != '\0'; ++column) {
            grid.put(column, row, {static_cast<char32_t>(text[column]), PLAIN});
        }
        ++row;
    }
    // A new grid starts wholly damaged and the puts above add to it; cleared here, the damage a
    // test reads comes from its own writes.
    grid.clear_damage();
    return grid;
}

// A canvas whose clip is the entire grid and whose origin is its top left cell, so canvas and grid
// positions are the same.
Canvas whole(CellGrid& grid) {
    return Canvas(grid, {0, 0, grid.size().columns, grid.size().rows}, 0, 0);
}

TEST(CellRect, IntersectGivesTheCommonPartOrTheEmptyRect) {
    struct Case {
        CellRect a, b, expected;
    };
    // Rects are left, top, right, bottom, with right and bottom exclusive. In the first case the
    // larger left and top (3, 2) and the smaller right and bottom (10, 4) bound the common part.
    // An empty result must equal the default rect: taking corners of the fifth pair gives {4, 4,
    // 4, 5}, yet {} is expected.
    const Case cases[] = {
        {{0, 0, 10, 5}, {3, 2, 20, 4}, {3, 2, 10, 4}},
        {{0, 0, 10, 5}, {2, 1, 4, 3}, {2, 1, 4, 3}},
        {{0, 0, 10, 5}, {10, 0, 12, 5}, {}},  // touching edges share nothing
        {{0, 0, 10, 5}, {20, 20, 30, 30}, {}},
        {{0, 0, 10, 5}, {4, 4, 4, 9}, {}},  // an empty rect
        {{-5, -5, 5, 5}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-5, -5, 5, 5}},
    };
    for (const Case& c : cases) {
        // Both orders are tried, since the common part must not depend on which rect is asked.
        EXPECT_EQ(c.a.intersect(c.b), c.expected);
        EXPECT_EQ(c.b.intersect(c.a), c.expected);
    }
}

TEST(CellGrid, StartsBlankAndAllDamagedAndReadsOutsideAsBlank) {
    CellGrid grid({3, 2});
    EXPECT_EQ(grid.text(), lines({"   ", "   "}));
    EXPECT_EQ(grid.damage(0), (std::pair{0, 3}));
    EXPECT_EQ(grid.damage(1), (std::pair{0, 3}));
    // Reads one step outside the left, right and bottom edges give the default cell, so callers
    // may look at a neighbour without a bounds check of their own.
    EXPECT_EQ(grid.at(-1, 0), Cell{});
    EXPECT_EQ(grid.at(3, 0), Cell{});
    EXPECT_EQ(grid.at(0, 2), Cell{});
    EXPECT_EQ(grid.damage(5), (std::pair{0, 0}));
    EXPECT_EQ(grid.row_text(2), "");
}

TEST(CellGrid, DamageCoversTheChangedCellsOfEachRow) {
    struct Case {
        const char* what;
        std::function<void(CellGrid&)> write;
        std::pair<int, int> row0, row1;
    };
    // Each range is the first damaged column and one past the last. Puts at 6, 2 and 4 give {2,
    // 7}, which takes in the untouched columns 3 and 5, because a row keeps a single range.
    // Writing the b that already stands at column 1 damages nothing, while the same b in another
    // style does.
    const Case cases[] = {
        {"one cell",
         [](CellGrid& g) {
             g.put(3, 0, {U'x', PLAIN});
         },
         {3, 4},
         {0, 0}},
        {"merged range",
         [](CellGrid& g) {
             g.put(6, 0, {U'x', PLAIN});
             g.put(2, 0, {U'y', PLAIN});
             g.put(4, 0, {U'z', PLAIN});
         },
         {2, 7},
         {0, 0}},
        {"same glyph and style",
         [](CellGrid& g) {
             g.put(1, 1, {U'b', PLAIN});
         },
         {0, 0},
         {0, 0}},
        {"style only",
         [](CellGrid& g) {
             g.put(1, 1, {U'b', RED});
         },
         {0, 0},
         {1, 2}},
        {"outside the grid",
         [](CellGrid& g) {
             g.put(-1, 0, {U'x', PLAIN});
             g.put(8, 0, {U'x', PLAIN});
             g.put(0, 2, {U'x', PLAIN});
             g.put(INT_MIN, INT_MAX, {U'x', PLAIN});
         },
         {0, 0},
         {0, 0}},
        {"rows apart",
         [](CellGrid& g) {
             g.put(0, 0, {U'x', PLAIN});
             g.put(7, 1, {U'y', PLAIN});
         },
         {0, 1},
         {7, 8}},
        {"damage all", [](CellGrid& g) { g.damage_all(); }, {0, 8}, {0, 8}},
    };
    for (const Case& c : cases) {
        CellGrid grid = grid_of({"abcdefgh", "abcdefgh"});
        c.write(grid);
        EXPECT_EQ(grid.damage(0), c.row0) << c.what;
        EXPECT_EQ(grid.damage(1), c.row1) << c.what;
        // The grid as a whole counts as damaged exactly when either row's range is not empty.
        EXPECT_EQ(grid.damaged(), c.row0.first < c.row0.second || c.row1.first < c.row1.second)
            << c.what;
        grid.clear_damage();
        EXPECT_FALSE(grid.damaged()) << c.what;
    }
}

TEST(CellGrid, ResizeKeepsWhatFitsBlanksTheRestAndDamagesAll) {
    CellGrid grid = grid_of({"abcd", "efgh"});
    // Same letter, other style: the text cannot show whether the style survives the resize, so the
    // cell is given one that can be checked.
    grid.put(0, 0, {U'a', RED});
    grid.clear_damage();

    grid.resize({2, 3});
    EXPECT_EQ(grid.size(), (CellSize{2, 3}));
    EXPECT_EQ(grid.text(), lines({"ab", "ef", "  "}));
    EXPECT_EQ(grid.at(0, 0).style, RED);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(grid.damage(row), (std::pair{0, 2}));
    }

    // Columns cut off earlier do not come back: the row was narrowed to ab, so widening it to 5
    // adds three blanks, not cd.
    grid.resize({5, 1});
    EXPECT_EQ(grid.text(), "ab   ");
    // Negative sides become 0, and a grid without rows has nothing left to damage.
    grid.resize({-3, -3});
    EXPECT_EQ(grid.size(), (CellSize{0, 0}));
    EXPECT_EQ(grid.text(), "");
    EXPECT_FALSE(grid.damaged());
}

// A terminal may report 65535 x 65535: 32 GiB of cells, were the grid to take it.
TEST(CellGrid, SidesAreCutToTheLargestScreen) {
    const struct {
        CellSize asked;
        CellSize made;
    } sizes[] = {
        {{65535, 65535}, {1000, 1000}}, {{1000, 1000}, {1000, 1000}}, {{1001, 24}, {1000, 24}},
        {{80, 70000}, {80, 1000}},      {{-5, 2000}, {0, 1000}},
    };
    for (const auto& size : sizes) {
        CellGrid grid(size.asked);
        EXPECT_EQ(grid.size(), size.made) << size.asked.columns << " x " << size.asked.rows;
        // Touches the last cell, which must exist at the largest size. For the size with no
        // columns this is column -1, and the put is dropped.
        grid.put(size.made.columns - 1, size.made.rows - 1, {U'z', {}});
        // The sides are swapped so that resize has to apply the limit too: asked for 80 x 70000,
        // the grid goes from 80 x 1000 to 1000 x 80.
        grid.resize({size.asked.rows, size.asked.columns});
        EXPECT_EQ(grid.size(), (CellSize{size.made.rows, size.made.columns}));
        EXPECT_EQ(zirt::display::accepted_screen_size(size.asked), size.made);
    }
}

TEST(CellGrid, RowTextIsUtf8WithTrailingBlanks) {
    CellGrid grid({4, 2});
    grid.put(0, 0, {U'é', PLAIN});
    grid.put(1, 0, {U'€', PLAIN});
    // The wide character fills columns 2 and 3, so the four-cell row reads as two blanks and one
    // character.
    grid.put(2, 1, {U'😀', PLAIN});
    EXPECT_EQ(grid.row_text(0), "é€  ");
    EXPECT_EQ(grid.row_text(1), "  😀");  // the continuation cell adds nothing
    EXPECT_EQ(grid.text(), "é€  \n  😀");
}

// A row cell by cell: ASCII as itself, 中 as W and its continuation as #, to show the halves.
std::string cells_of(const CellGrid& grid, int row) {
    std::string text;
    for (int column = 0; column < grid.size().columns; ++column) {
        const char32_t glyph = grid.at(column, row).glyph;
        if (glyph == CONTINUATION_GLYPH) {
            text += '#';
        } else if (glyph == U'中') {
            text += 'W';
        } else {
            // Other non-ASCII glyphs show as a question mark, which keeps one char per cell and so
            // lets the index in the string stand for the column.
            text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
        }
    }
    return text;
}

TEST(CellGrid, KeepsWideCharactersWhole) {
    struct Case {
        const char* what;
        std::function<void(CellGrid&)> write;
        const char* expected;  // W a wide glyph, # its continuation
    };
    // Whenever one half of a wide character is lost, the other becomes a blank. In the shifted
    // case, wide characters at 0 and 2 fill columns 0 to 3; a third at 1 takes columns 1 and 2, so
    // the orphaned halves at 0 and 3 turn blank. A wide glyph in the last column has no room for
    // its second half and leaves a blank, and a continuation is kept only behind a wide glyph.
    const Case cases[] = {
        {"wide glyph",
         [](CellGrid& g) {
             g.put(1, 0, {U'中', PLAIN});
         },
         "aW#def"},
        {"wide in the last column",
         [](CellGrid& g) {
             g.put(5, 0, {U'中', PLAIN});
         },
         "abcde "},
        {"stray continuation",
         [](CellGrid& g) {
             g.put(2, 0, {CONTINUATION_GLYPH, PLAIN});
         },
         "ab def"},
        {"continuation at column 0",
         [](CellGrid& g) {
             g.put(0, 0, {CONTINUATION_GLYPH, PLAIN});
         },
         " bcdef"},
        {"overwrite the left half",
         [](CellGrid& g) {
             g.put(1, 0, {U'中', PLAIN});
             g.put(1, 0, {U'x', PLAIN});
         },
         "ax def"},
        {"overwrite the right half",
         [](CellGrid& g) {
             g.put(1, 0, {U'中', PLAIN});
             g.put(2, 0, {U'x', PLAIN});
         },
         "a xdef"},
        {"wide over a wide shifted right",
         [](CellGrid& g) {
             g.put(0, 0, {U'中', PLAIN});
             g.put(2, 0, {U'中', PLAIN});
             g.put(1, 0, {U'中', PLAIN});
         },
         " W# ef"},
        {"wide over the same wide",
         [](CellGrid& g) {
             g.put(1, 0, {U'中', PLAIN});
             g.put(1, 0, {U'中', RED});
         },
         "aW#def"},
        {"continuation rewritten in place",
         [](CellGrid& g) {
             g.put(1, 0, {U'中', PLAIN});
             g.put(2, 0, {CONTINUATION_GLYPH, RED});
         },
         "aW#def"},
    };
    for (const Case& c : cases) {
        CellGrid grid = grid_of({"abcdef"});
        c.write(grid);
        EXPECT_EQ(cells_of(grid, 0), c.expected) << c.what;
    }
}

// A run of one narrow cell ends as the puts of each of its cells end: the cells, the wide
// characters cut at either end, and the damage, for every run over a row of wide characters.
TEST(CellGrid, ARunEndsAsItsPutsEnd) {
    const Cell wide{U'中', PLAIN};
    const Cell dot{U'.', RED};
    // The bounds go one column past either edge of the 9 columns, and right starts at left, so
    // empty runs and runs partly or wholly outside are covered.
    for (int left = -1; left <= 9; ++left) {
        for (int right = left; right <= 10; ++right) {
            CellGrid byPuts({9, 1});
            // Wide characters fill columns 0 to 7 in pairs; the one put at column 8 has no second
            // cell, so a blank stands there. Runs thus begin and end both between characters and
            // in the middle of one.
            for (int column = 0; column < 9; column += 2) {
                byPuts.put(column, 0, wide);
            }
            byPuts.clear_damage();
            byPuts.put(4, 0, dot);  // some damage before the run
            // Copied after the dot, so both grids start with the same cells and the same damage,
            // and the run must widen that range just as the puts do.
            CellGrid byRun = byPuts;
            for (int column = left; column < right; ++column) {
                byPuts.put(column, 0, dot);
            }
            byRun.put_run(left, right, 0, dot);
            EXPECT_EQ(byRun.text(), byPuts.text()) << left << ".." << right;
            EXPECT_EQ(byRun.damage(0), byPuts.damage(0)) << left << ".." << right;
        }
    }
}

TEST(CellGrid, ResizeBlanksAWideCharacterItCuts) {
    CellGrid grid({4, 1});
    grid.put(2, 0, {U'中', PLAIN});
    // The character stood in columns 2 and 3; with only column 2 left, its first half must not
    // remain alone.
    grid.resize({3, 1});
    EXPECT_EQ(cells_of(grid, 0), "   ");
}

TEST(Canvas, ClipIsCutToTheGridAndPositionsAreRelativeToTheOrigin) {
    CellGrid grid = grid_of({".....", ".....", "....."});
    // The clip is given in grid positions, while the last two arguments are the origin that later
    // positions are counted from. Cut to the 5 x 3 grid, {-5, 1, 50, 50} becomes {0, 1, 5, 3}. The
    // clip reaches left of the origin, so negative positions can still be drawn.
    Canvas canvas(grid, {-5, 1, 50, 50}, 2, 1);
    EXPECT_EQ(canvas.clip(), (CellRect{0, 1, 5, 3}));
    canvas.put(0, 0, U'a', PLAIN);   // grid (2, 1)
    canvas.put(-2, 1, U'b', PLAIN);  // grid (0, 2)
    canvas.put(0, -1, U'x', PLAIN);  // grid row 0: outside the clip
    canvas.put(3, 0, U'x', PLAIN);   // grid column 5: outside the grid
    // Adding the origin (2, 1) to INT_MAX would overflow an int, so these positions must be
    // dropped without wrapping round into the grid.
    canvas.put(INT_MAX, INT_MAX, U'x', PLAIN);
    canvas.put(INT_MIN, INT_MIN, U'x', PLAIN);
    canvas.text(INT_MAX, 0, U"xx", PLAIN);
    EXPECT_EQ(grid.text(), lines({".....", "..a..", "b...."}));

    canvas.fill({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, U'x', PLAIN);  // clipped, not overflowed
    EXPECT_EQ(grid.text(), lines({".....", "xxxxx", "xxxxx"}));
}

TEST(Canvas, SubNarrowsTheClipAndMovesTheOrigin) {
    CellGrid grid = grid_of({"......", "......", "......", "......"});
    Canvas outer(grid, {1, 1, 5, 4}, 1, 1);
    // The area is relative to the outer origin (1, 1): {2, 1, 10, 10} is {3, 2, 11, 11} on the
    // grid, which the outer clip cuts to {3, 2, 5, 4}. The new origin is the area's own corner,
    // (3, 2).
    Canvas inner = outer.sub({2, 1, 10, 10});
    EXPECT_EQ(inner.clip(), (CellRect{3, 2, 5, 4}));
    EXPECT_EQ(inner.origin_column(), 3);
    EXPECT_EQ(inner.origin_row(), 2);
    inner.fill({-10, -10, 10, 10}, U'i', PLAIN);
    // Offsets add up through the levels: (1, 1) inside the inner canvas is grid cell (4, 3), where
    // the n appears.
    Canvas nested = inner.sub({1, 1, 2, 2});
    nested.put(0, 0, U'n', PLAIN);

    // An area wholly beyond the outer clip gives a canvas with an empty clip, on which even a
    // large fill draws nothing.
    Canvas outside = outer.sub({10, 0, 12, 2});
    EXPECT_TRUE(outside.clip().empty());
    outside.fill({-20, -20, 20, 20}, U'x', PLAIN);
    EXPECT_EQ(grid.text(), lines({"......", "......", "...ii.", "...in."}));
}

TEST(Canvas, FillClipsAndKeepsWideGlyphsWhole) {
    struct Case {
        const char* what;
        CellRect area;
        char32_t glyph;
        const char* expected;
    };
    // Wide glyphs are laid in pairs from the area's own left edge, not from the clip's. From -1 to
    // 4 the pairs start at -1 and 1: the first is cut, so column 0 turns blank, the second fits,
    // and column 3 is left over and blanked. A combining mark has no cell of its own, so filling
    // with it changes nothing.
    const Case cases[] = {
        {"narrow", {1, 0, 4, 1}, U'x', "axxxef"},
        {"clipped", {-3, 0, 2, 1}, U'x', "xxcdef"},
        {"wide, odd width", {0, 0, 5, 1}, U'中', "W#W# f"},
        {"wide, cut by the clip", {-1, 0, 4, 1}, U'中', " W# ef"},
        {"combining mark", {0, 0, 6, 1}, U'\u0301', "abcdef"},
        {"empty", {3, 0, 3, 1}, U'x', "abcdef"},
    };
    for (const Case& c : cases) {
        CellGrid grid = grid_of({"abcdef"});
        whole(grid).fill(c.area, c.glyph, PLAIN);
        EXPECT_EQ(cells_of(grid, 0), c.expected) << c.what;
    }
}

TEST(Canvas, TextLaysOutOneCellPerGlyphAndStopsAtTheClip) {
    struct Case {
        const char* what;
        int column;
        std::u32string glyphs;
        const char* expected;  // the row in a clip of columns 1..5 of "......."
        int next;
    };
    // The returned column is where the next text would go, counting glyphs hidden on the left: abc
    // from -1 hides a and b, draws c at 1 and returns 2. On the right it stops at the clip, so
    // abcdef from 3 returns 6 rather than 9, but a start already beyond the clip comes back
    // unchanged.
    const Case cases[] = {
        {"fits", 1, U"ab", ".ab....", 3},
        {"stops at the clip", 3, U"abcdef", "...abc.", 6},
        {"starts left of the clip", -1, U"abc", ".c.....", 2},
        {"wide", 1, U"中b", ".W#b...", 4},
        {"wide cut at the right edge", 4, U"a中", "....a .", 6},
        {"wide cut at the left edge", 0, U"中b", ". b....", 3},
        {"combining mark dropped", 1, U"e\u0301x\u200B", ".ex....", 3},
        {"starts past the clip", 9, U"ab", ".......", 9},
        {"empty", 2, U"", ".......", 2},
    };
    for (const Case& c : cases) {
        CellGrid grid = grid_of({"......."});
        // The clip leaves columns 0 and 6 of the seven free, so a glyph drawn outside it would
        // replace a dot there.
        Canvas canvas(grid, {1, 0, 6, 1}, 0, 0);
        EXPECT_EQ(canvas.text(c.column, 0, c.glyphs, RED), c.next) << c.what;
        EXPECT_EQ(cells_of(grid, 0), c.expected) << c.what;
    }
}

TEST(Canvas, TextShowsControlCodePointsAsPictures) {
    CellGrid grid({6, 1});
    // Built from a list because a literal converted to a string would end at the zero. Each
    // control code takes one cell, the tab too: those below 0x20 and 0x7F have picture characters,
    // while 0x9B becomes the replacement character.
    whole(grid).text(0, 0, std::u32string{U'\t', U'\x1B', U'\0', U'\x7F', U'\x9B', U'a'}, PLAIN);
    EXPECT_EQ(grid.row_text(0), "␉␛␀␡\uFFFDa");
}

TEST(Canvas, TextReturnsAColumnRelativeToTheOrigin) {
    CellGrid grid({10, 2});
    Canvas canvas(grid, {2, 1, 8, 2}, 2, 1);
    // The text lands in grid columns 3 to 5, but the result is 1 + 3 = 4, not 6, so it can be
    // passed straight back to the same canvas.
    EXPECT_EQ(canvas.text(1, 0, U"abc", RED), 4);
    EXPECT_EQ(canvas.text(0, 5, U"abc", RED), 3);  // a row outside the clip still lays out
    EXPECT_EQ(grid.row_text(1), "   abc    ");
    EXPECT_EQ(grid.at(3, 1).style, RED);
}

TEST(Canvas, BoxDrawsTheEdgesAndDegradesForThinAreas) {
    struct Case {
        const char* what;
        CellRect area;
        zirt::display::Lines lines;
        std::string expected;  // a 5 x 3 grid of '.'
    };
    using zirt::display::Lines;
    // Corners need at least two rows and two columns; thinner areas become a plain line, and a
    // single cell a small square. The shape follows the whole area, not its visible part: {2, 1,
    // 9, 9} shows its top left corner and the start of two edges, with no closing line where the
    // grid ends.
    const Case cases[] = {
        {"full", {0, 0, 4, 3}, Lines::Single, lines({"┌──┐.", "│..│.", "└──┘."})},
        {"two by two", {1, 0, 3, 2}, Lines::Single, lines({".┌┐..", ".└┘..", "....."})},
        {"one row", {1, 1, 4, 2}, Lines::Single, lines({".....", ".───.", "....."})},
        {"one column", {2, 0, 3, 3}, Lines::Single, lines({"..│..", "..│..", "..│.."})},
        {"one cell", {4, 2, 5, 3}, Lines::Single, lines({".....", ".....", "....□"})},
        {"clipped", {2, 1, 9, 9}, Lines::Single, lines({".....", "..┌──", "..│.."})},
        {"empty", {2, 1, 2, 3}, Lines::Single, lines({".....", ".....", "....."})},
        {"double", {0, 0, 4, 3}, Lines::Double, lines({"╔══╗.", "║..║.", "╚══╝."})},
        {"double row", {1, 1, 4, 2}, Lines::Double, lines({".....", ".═══.", "....."})},
        {"double column", {2, 0, 3, 3}, Lines::Double, lines({"..║..", "..║..", "..║.."})},
    };
    for (const Case& c : cases) {
        CellGrid grid = grid_of({".....", ".....", "....."});
        whole(grid).box(c.area, PLAIN, c.lines);
        EXPECT_EQ(grid.text(), c.expected) << c.what;
    }
}

}  // namespace
