// Labels of STATIC and BUTTON controls: the text as glyphs with the "&" mnemonic marked.
// "&x" underlines x (the letter Alt+x reaches); "&&" is a plain "&". Worked example: "&Open && go"
// gives the glyphs "Open & go" with the first glyph marked.
#pragma once

#include <string_view>
#include <vector>

#include "platform/display/cell_grid.h"

namespace zirt::platform::user {

struct LabelGlyph {
    char32_t glyph;
    bool mnemonic;
};

std::vector<LabelGlyph> label_glyphs(std::string_view text, bool usePrefix);
// The mnemonic letter in lower case (ASCII), or 0.
char label_mnemonic(std::string_view text);

enum class Align { Left, Center, Right };

// The rows a label takes when wrapped as draw_label wraps it, and the widest row, in glyphs.
struct LabelExtent {
    int columns;
    int rows;
};
LabelExtent measure_label(std::string_view text, int width, bool usePrefix);

// Draws the label over the canvas's rows, wrapped at blanks to the canvas width.
void draw_label(display::Canvas& canvas, int width, int height, std::string_view text,
                display::Style style, Align align, bool usePrefix);

}  // namespace zirt::platform::user
