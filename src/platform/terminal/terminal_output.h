// What the terminal backend sends, worked out apart from curses so that it is tested alone: the
// cells of the damaged rows, the terminal's colour for each colour of the grid, and the report that
// sets the terminal's clipboard.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/display/cell_grid.h"

namespace zirt::terminal {

// Cells of one style side by side in a row, starting at `column`. Each glyph takes the cells of
// its display width, so a wide glyph's continuation cell has no glyph of its own.
struct ScreenRun {
    int row = 0;
    int column = 0;
    std::u32string glyphs;
    display::Style style;
};

// The damaged cells of `grid`, row by row, left to right, in runs of one style. A damaged range
// that begins on the continuation cell of a wide glyph starts at that glyph instead, since the
// terminal draws the two cells together. Glyphs come as display_glyph() shows them and a zero-width
// one as a blank, so that nothing in the grid can reach the terminal as a control.
std::vector<ScreenRun> damaged_runs(const display::CellGrid& grid);

// A colour as the terminal numbers it (0..7 the normal colours, 8..15 the bright ones, -1 the
// terminal's own colour), and whether a foreground needs bold to look bright where the terminal
// has no bright colours.
struct TerminalColor {
    short index = 0;
    bool bold = false;

    bool operator==(const TerminalColor&) const = default;
};

// The terminal's colour for a colour of the grid, on a terminal of `colors` colours: the colour
// itself with 16 or more; with 8, the nearest of them (a bright colour becomes its normal one, to
// be shown bold as a foreground; gray becomes white). The grid's Default is -1.
TerminalColor terminal_color(display::Color color, int colors);

// The colours a style is drawn in. Where the terminal cannot show its own colours
// (`defaultColors` false), Default stands for white text on black. Where two colours that differ in
// the grid become one on the terminal (bright white on white, gray on white with 8 colours), the
// text would vanish into its background: the foreground then becomes white or black, whichever
// stands apart from that background. A fill (one colour for both) stays as it is.
struct TerminalPair {
    TerminalColor foreground;
    short background = 0;

    bool operator==(const TerminalPair&) const = default;
};
TerminalPair terminal_pair(const display::Style& style, int colors, bool defaultColors);

// What a run looks like on a terminal without colours (none, or NO_COLOR set): a solid fill (blank
// cells whose foreground and background are one colour, as FillRect paints them) would vanish, so
// its cells get a shade by colour family that keeps fills of different colours apart (red and
// green: dark and light shade). Any other run is returned as it is.
std::u32string monochrome_glyphs(const ScreenRun& run);

// The OSC 52 report that puts `text` on the terminal's clipboard: ESC ] 52 ; c ; base64 BEL.
// The text travels in base64, so no byte of it can act on the terminal.
std::string clipboard_report(std::string_view text);

}  // namespace zirt::terminal
