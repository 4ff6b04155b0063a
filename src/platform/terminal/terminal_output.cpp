/*
 * Turns grid cells, styles and text into values and strings and writes nothing itself, so the
 * caller does the sending. damaged_runs walks the rows and leaves each one to add_row_runs, which
 * groups neighbouring cells by style. The style of a run can then go through terminal_pair, which
 * settles Default first and maps both colours with terminal_color. Where there are no colours,
 * monochrome_glyphs works from the same run instead. No state is kept between calls.
 */
#include "platform/terminal/terminal_output.h"

#include <algorithm>

#include "platform/display/glyphs.h"

namespace zirt::terminal {
namespace {

using display::CellGrid;
using display::CONTINUATION_GLYPH;

bool is_wide(char32_t glyph) {
    return display::glyph_width(glyph) == 2;
}

// The width is measured after display_glyph() has made its replacement. A blank for zero width
// means each glyph in a run moves the column on.
char32_t shown(char32_t glyph) {
    const char32_t safe = display::display_glyph(glyph);
    return display::glyph_width(safe) == 0 ? U' ' : safe;
}

void add_row_runs(const CellGrid& grid, int row, std::vector<ScreenRun>& runs) {
    auto [first, last] = grid.damage(row);
    if (first >= last) {
        return;
    }
    if (first > 0 && grid.at(first, row).glyph == CONTINUATION_GLYPH &&
        is_wide(grid.at(first - 1, row).glyph)) {
        --first;
    }
    ScreenRun* run = nullptr;
    int next = -1;  // the column after the current run
    for (int column = first; column < last; ++column) {
        const display::Cell& cell = grid.at(column, row);
        char32_t glyph = cell.glyph;
        if (glyph == CONTINUATION_GLYPH) {
            // A continuation cell at `first` has no wide glyph before it, or the range would have
            // been moved back; it becomes a blank. The test also keeps column - 1 from going below
            // 0.
            if (column > first && is_wide(grid.at(column - 1, row).glyph)) {
                continue;  // drawn with the wide glyph before it
            }
            glyph = U' ';
        }
        glyph = shown(glyph);
        // A style change or a gap in columns starts a new run. `run` is taken again after each
        // push_back, which may move the vector's elements.
        if (run == nullptr || run->style != cell.style || next != column) {
            runs.push_back({row, column, {}, cell.style});
            run = &runs.back();
            next = column;
        }
        run->glyphs += glyph;
        next += display::glyph_width(glyph);
    }
}

constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four digits of 6 bits. A short last group is filled with zero bits, and
// `count` bytes give count + 1 digits before the '=' signs: "a" (0x61) gives 24, 16, so "YQ==".
std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        unsigned value = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            // Without the cast to unsigned char, a byte from 0x80 up could be sign-extended and
            // spoil the bits of the bytes before it.
            const unsigned byte = i < count ? static_cast<unsigned char>(bytes[at + i]) : 0;
            value = (value << 8) | byte;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            out += i <= count ? BASE64[(value >> (18 - 6 * i)) & 0x3F] : '=';
        }
    }
    return out;
}

}  // namespace

std::vector<ScreenRun> damaged_runs(const CellGrid& grid) {
    std::vector<ScreenRun> runs;
    for (int row = 0; row < grid.size().rows; ++row) {
        add_row_runs(grid, row, runs);
    }
    return runs;
}

TerminalColor terminal_color(display::Color color, int colors) {
    if (color == display::Color::Default) {
        return {-1, false};
    }
    const auto index = static_cast<short>(color);
    if (colors >= 16) {
        return {index, false};
    }
    if (color == display::Color::Gray) {
        return {static_cast<short>(display::Color::White), false};
    }
    // With 8 colours, index 9 becomes 1 with bold.
    return index >= 8 ? TerminalColor{static_cast<short>(index - 8), true}
                      : TerminalColor{index, false};
}

TerminalPair terminal_pair(const display::Style& style, int colors, bool defaultColors) {
    using display::Color;
    auto resolved = [&](Color color, Color fallback) {
        return color == Color::Default && !defaultColors ? fallback : color;
    };
    const Color foreground = resolved(style.foreground, Color::White);
    const Color background = resolved(style.background, Color::Black);
    TerminalPair pair{terminal_color(foreground, colors), terminal_color(background, colors).index};
    // The grid's own colours are compared first, so a fill is left alone. An index of -1 is
    // skipped, as the terminal's own colours have no known shade. Bright white on white with 8
    // colours gives 7 on 7, and the text turns black.
    if (style.foreground != style.background && pair.foreground.index == pair.background &&
        pair.background >= 0) {
        // Text on the dark colours (black, red, blue, magenta) in white, on the light ones in
        // black.
        const bool dark = pair.background % 8 == 0 || pair.background % 8 == 1 ||
                          pair.background % 8 == 4 || pair.background % 8 == 5;
        pair.foreground = {dark ? short{7} : short{0}, false};
    }
    return pair;
}

std::u32string monochrome_glyphs(const ScreenRun& run) {
    using display::Color;
    const Color color = run.style.background;
    if (run.style.foreground != color || color == Color::Black || color == Color::Default ||
        run.glyphs.find_first_not_of(U' ') != std::u32string::npos) {
        return run.glyphs;
    }
    char32_t shade = U'\u2592';  // medium
    switch (color) {
        case Color::Red:
        case Color::BrightRed:
        case Color::Magenta:
        case Color::BrightMagenta:
            shade = U'\u2593';  // dark
            break;
        case Color::Green:
        case Color::BrightGreen:
        case Color::Cyan:
        case Color::BrightCyan:
            shade = U'\u2591';  // light
            break;
        default:
            break;
    }
    // Only blanks get this far, one cell each, so the glyph count is also the number of cells to
    // shade.
    return std::u32string(run.glyphs.size(), shade);
}

std::string clipboard_report(std::string_view text) {
    return "\x1b]52;c;" + base64(text) + "\a";
}

}  // namespace zirt::terminal
