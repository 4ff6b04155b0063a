/*
 * Checks how a grid of styled cells is turned into what a terminal is sent: runs of damaged cells,
 * colours cut down to what the terminal has, shades for fills without colour, and the clipboard
 * report. The damage tests write into a grid and compare its runs as one string made by
 * describe(). A grid starts out fully damaged, so they clear the damage before they write. The
 * other tests are tables of inputs with the exact result expected.
 */
#include "platform/terminal/terminal_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/glyphs.h"

namespace zirt::testing {
namespace {

using display::Cell;
using display::CellGrid;
using display::Color;
using display::Style;
using terminal::damaged_runs;
using terminal::ScreenRun;
using terminal::TerminalColor;

const Style PLAIN{};
// describe() marks only an exact match with this style, so a run in some third style would read
// like a plain one.
const Style RED{Color::BrightRed, Color::Blue, display::ATTR_BOLD};

std::string utf8(const std::u32string& glyphs) {
    std::string bytes;
    for (const char32_t glyph : glyphs) {
        bytes += display::encode_utf8(glyph);
    }
    return bytes;
}

// "row,column:text" per run, " red" marking the second style, runs apart by "|".
std::string describe(const std::vector<ScreenRun>& runs) {
    std::string all;
    for (const ScreenRun& run : runs) {
        // A run always adds at least its position, so an empty string means the first run, which
        // gets no separator.
        all += (all.empty() ? "" : "|") + std::to_string(run.row) + "," +
               std::to_string(run.column) + ":" + utf8(run.glyphs) +
               (run.style == RED ? " red" : "");
    }
    return all;
}

// Without the clearing, whole rows would come back as damage and hide what a test wrote.
CellGrid clean_grid(display::CellSize size) {
    CellGrid grid(size);
    grid.clear_damage();
    return grid;
}

// The canvas covers the whole grid, so column and row are grid cells. Column comes first here,
// while describe() prints the row first.
void write(CellGrid& grid, int column, int row, const std::u32string& glyphs, Style style) {
    display::Canvas(grid, {0, 0, grid.size().columns, grid.size().rows}, 0, 0)
        .text(column, row, glyphs, style);
}

TEST(DamagedRuns, ANewGridIsAllDamaged) {
    CellGrid grid({3, 2});
    // Damage that goes on from one row to the next is still split, giving one run of three blanks
    // for each row.
    EXPECT_EQ(describe(damaged_runs(grid)), "0,0:   |1,0:   ");
}

TEST(DamagedRuns, OnlyDamagedCellsInRunsOfOneStyle) {
    CellGrid grid = clean_grid({12, 4});
    // The two texts touch, "ab" in columns 2 and 3 and "cd" in 4 and 5, so only the change of
    // style splits them into two runs. The untouched rows 0 and 2 give none.
    write(grid, 2, 1, U"ab", PLAIN);
    write(grid, 4, 1, U"cd", RED);
    write(grid, 9, 3, U"z", PLAIN);
    // Row 1's damage runs from column 2 to 6; row 3 only covers column 9.
    EXPECT_EQ(describe(damaged_runs(grid)), "1,2:ab|1,4:cd red|3,9:z");
}

TEST(DamagedRuns, AWideGlyphTakesItsTwoCellsAsOne) {
    CellGrid grid = clean_grid({8, 1});
    // The wide glyph fills columns 2 and 3, which puts "b" in column 4: three glyphs for four
    // cells, as the continuation cell adds no text.
    write(grid, 1, 0, U"a中b", PLAIN);
    EXPECT_EQ(describe(damaged_runs(grid)), "0,1:a中b");

    // Restyling only the right half damages from there; the glyph is drawn whole, from its left.
    grid.clear_damage();
    grid.put(3, 0, {display::CONTINUATION_GLYPH, RED});
    const std::vector<ScreenRun> runs = damaged_runs(grid);
    // The missing " red" shows that the run has the style of the left cell, not that of the
    // restyled right half.
    EXPECT_EQ(describe(runs), "0,2:中");
}

TEST(DamagedRuns, NothingInTheGridReachesTheTerminalAsAControl) {
    CellGrid grid = clean_grid({6, 1});
    // Each cell must still yield one glyph, or the rest of the row would shift. Codes below 0x20
    // become their control pictures, 0x2400 plus the code, so 0x1b gives 0x241b and 0x07 gives
    // 0x2407; 0x9b becomes the replacement character and the lone combining mark a blank.
    grid.put(0, 0, {U'\x1b', PLAIN});
    grid.put(1, 0, {U'\x9b', PLAIN});
    grid.put(2, 0, {U'\u0301', PLAIN});  // a combining mark has no cell of its own
    grid.put(3, 0, {U'\x07', PLAIN});
    EXPECT_EQ(describe(damaged_runs(grid)), "0,0:\u241b\ufffd \u2407");
}

TEST(TerminalColors, SixteenColoursOrMoreKeepTheirNumbers) {
    for (const int colors : {16, 256}) {
        for (int index = 0; index < 16; ++index) {
            const TerminalColor shown = terminal::terminal_color(static_cast<Color>(index), colors);
            EXPECT_EQ(shown, (TerminalColor{static_cast<short>(index), false}))
                << index << " of " << colors;
        }
    }
}

TEST(TerminalColors, EightColoursTakeTheNearest) {
    // A bright colour takes the number of its normal one and sets the flag: BrightWhite, 15 of 16,
    // becomes 7 with true. Gray goes to white's 7 without the flag, and Default stays -1.
    const struct {
        Color color;
        TerminalColor shown;
    } cases[] = {
        {Color::Black, {0, false}},      {Color::Blue, {4, false}},
        {Color::White, {7, false}},      {Color::Gray, {7, false}},
        {Color::BrightRed, {1, true}},   {Color::BrightGreen, {2, true}},
        {Color::BrightWhite, {7, true}}, {Color::BrightCyan, {6, true}},
        {Color::Default, {-1, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminal::terminal_color(c.color, 8), c.shown) << static_cast<int>(c.color);
    }
}

// The terminal's own colours where it has them; and text never in the colour of its background,
// which two colours that differ in the grid can become with 8 colours.
TEST(TerminalColors, PairsKeepTextApartFromItsBackground) {
    using terminal::TerminalPair;
    // Bright white on white comes to 7 on 7 with 8 colours, so the text turns to 0; on red it
    // turns to 7 instead, and the flag is dropped. A default text colour is resolved first:
    // without own colours it becomes 7, which then clashes with a white background. Fills have
    // equal colours in the grid already and stay equal.
    const struct {
        const char* what;
        Style style;
        int colors;
        bool defaultColors;
        TerminalPair shown;
    } cases[] = {
        {"own colours", PLAIN, 16, true, {{-1, false}, -1}},
        {"own colours, 8", PLAIN, 8, true, {{-1, false}, -1}},
        {"no own colours", PLAIN, 8, false, {{7, false}, 0}},
        {"own text on red", {Color::Default, Color::Red, 0}, 8, true, {{-1, false}, 1}},
        {"bright white on white", {Color::BrightWhite, Color::White, 0}, 8, true, {{0, false}, 7}},
        {"gray on white", {Color::Gray, Color::White, 0}, 8, true, {{0, false}, 7}},
        {"bright red on red", {Color::BrightRed, Color::Red, 0}, 8, true, {{7, false}, 1}},
        {"bright yellow on yellow",
         {Color::BrightYellow, Color::Yellow, 0},
         8,
         true,
         {{0, false}, 3}},
        {"own text on white, no own colours",
         {Color::Default, Color::White, 0},
         8,
         false,
         {{0, false}, 7}},
        {"16 colours apart", {Color::BrightWhite, Color::White, 0}, 16, true, {{15, false}, 7}},
        {"a red fill", {Color::Red, Color::Red, 0}, 8, true, {{1, false}, 1}},
        {"a bright red fill", {Color::BrightRed, Color::BrightRed, 0}, 8, true, {{1, true}, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminal::terminal_pair(c.style, c.colors, c.defaultColors), c.shown) << c.what;
    }
}

// Without colours a fill keeps its shape and red and green fills stay apart; text is left alone.
TEST(MonochromeGlyphs, SolidFillsGetAShadeByColour) {
    using terminal::ScreenRun;
    // Only blanks whose text and background colours are equal count as a fill. Black fills and the
    // default style have equal colours too but stay blank, and letters are kept even in a fill's
    // colours. The number of glyphs never changes, so the run keeps its width.
    const struct {
        std::u32string glyphs;
        display::Style style;
        std::u32string shown;
    } cases[] = {
        {U"   ", {Color::Red, Color::Red, display::ATTR_NONE}, U"\u2593\u2593\u2593"},
        {U"  ", {Color::Green, Color::Green, display::ATTR_NONE}, U"\u2591\u2591"},
        {U" ", {Color::Blue, Color::Blue, display::ATTR_NONE}, U"\u2592"},
        {U"  ", {Color::Black, Color::Black, display::ATTR_NONE}, U"  "},
        {U"ab", {Color::Red, Color::Red, display::ATTR_NONE}, U"ab"},
        {U"  ", {Color::Black, Color::White, display::ATTR_NONE}, U"  "},
        {U"  ", PLAIN, U"  "},
    };
    for (const auto& c : cases) {
        ScreenRun run{0, 0, c.glyphs, c.style};
        EXPECT_EQ(terminal::monochrome_glyphs(run), c.shown);
    }
}

TEST(ClipboardReport, CarriesTheBytesInBase64) {
    // The one byte of "f", 0x66, splits into the six-bit values 25 and 32, "Z" and "g", and "=="
    // pads the group to four. The last case holds an escape and a bell of its own: encoded, they
    // cannot end the report early.
    const struct {
        std::string text;
        std::string report;
    } cases[] = {
        {"", "\x1b]52;c;\a"},
        {"f", "\x1b]52;c;Zg==\a"},
        {"fo", "\x1b]52;c;Zm8=\a"},
        {"foo", "\x1b]52;c;Zm9v\a"},
        {"\x1b]0;x\a\xe9\xff", "\x1b]52;c;G10wO3gH6f8=\a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminal::clipboard_report(c.text), c.report);
    }
}

}  // namespace
}  // namespace zirt::testing
