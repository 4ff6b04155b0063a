/*
 * Turns label text into glyphs, breaks them into rows, and measures or draws the result. Measuring
 * and drawing share label_glyphs and wrap_rows, so for the same text, width and prefix setting
 * they agree on the rows.
 */
#include "platform/user/label_text.h"

#include <algorithm>
#include <cctype>

#include "platform/display/glyphs.h"

namespace zirt::platform::user {

std::vector<LabelGlyph> label_glyphs(std::string_view text, bool usePrefix) {
    std::vector<LabelGlyph> glyphs;
    bool mark = false;
    while (!text.empty()) {
        // "&File" gives "File" with F marked, "A && B" gives "A & B" with no mark, and a single &
        // at the end vanishes.
        if (usePrefix && text.front() == '&') {
            text.remove_prefix(1);
            if (text.empty()) {
                break;
            }
            if (text.front() != '&') {
                mark = true;
                continue;
            }
        }
        display::Glyph glyph = display::decode_glyph(text);
        text.remove_prefix(glyph.length);
        // CR and tab each take one blank cell; LF is kept for wrap_rows to break on.
        char32_t shown =
            glyph.codePoint == U'\r' || glyph.codePoint == U'\t' ? U' ' : glyph.codePoint;
        glyphs.push_back({shown, mark});
        mark = false;
    }
    return glyphs;
}

char label_mnemonic(std::string_view text) {
    // Writing i + 1 < size() avoids the underflow of size() - 1 on empty text and guarantees a
    // byte after the &. For "&&x&Y" the pair is skipped and the result is 'y'.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

namespace {

// Row breaks for the glyphs: at LF, and at the last blank that keeps a row within the width.
std::vector<std::pair<size_t, size_t>> wrap_rows(const std::vector<LabelGlyph>& glyphs, int width) {
    // Each pair is a half-open range of glyph indices. The width must be positive, which both
    // callers check; at 0 the loop would never advance. "one two three" at width 6 gives (0,3),
    // (4,7) and (8,13).
    std::vector<std::pair<size_t, size_t>> rows;
    size_t start = 0;
    while (start < glyphs.size()) {
        size_t end = start;
        size_t lastBlank = 0;
        bool hasBlank = false;
        while (end < glyphs.size() && glyphs[end].glyph != U'\n' &&
               static_cast<int>(end - start) < width) {
            if (glyphs[end].glyph == U' ') {
                lastBlank = end;
                hasBlank = true;
            }
            ++end;
        }
        // A word longer than the row has no blank to break at, so it is cut at the width and goes
        // on in the next row. The LF or blank at a break belongs to neither row.
        size_t next = end;
        if (end < glyphs.size() && glyphs[end].glyph == U'\n') {
            next = end + 1;
        } else if (end < glyphs.size() && hasBlank && glyphs[end].glyph != U' ') {
            end = lastBlank;
            next = lastBlank + 1;
        } else if (end < glyphs.size() && glyphs[end].glyph == U' ') {
            next = end + 1;
        }
        rows.emplace_back(start, end);
        start = next;
    }
    return rows;
}

}  // namespace

LabelExtent measure_label(std::string_view text, int width, bool usePrefix) {
    if (width <= 0) {
        return {0, 0};
    }
    std::vector<std::pair<size_t, size_t>> rows = wrap_rows(label_glyphs(text, usePrefix), width);
    int widest = 0;
    for (auto [from, to] : rows) {
        widest = std::max(widest, static_cast<int>(to - from));
    }
    return {widest, static_cast<int>(rows.size())};
}

void draw_label(display::Canvas& canvas, int width, int height, std::string_view text,
                display::Style style, Align align, bool usePrefix) {
    if (width <= 0 || height <= 0) {
        return;
    }
    std::vector<LabelGlyph> glyphs = label_glyphs(text, usePrefix);
    std::vector<std::pair<size_t, size_t>> rows = wrap_rows(glyphs, width);
    // Rows beyond the height are not drawn.
    for (int row = 0; row < height && row < static_cast<int>(rows.size()); ++row) {
        auto [from, to] = rows[static_cast<size_t>(row)];
        int length = static_cast<int>(to - from);
        // Centring rounds down: a row of 5 in a width of 10 starts at column 2, leaving 3 cells on
        // its right.
        int column = align == Align::Left     ? 0
                     : align == Align::Center ? (width - length) / 2
                                              : width - length;
        for (size_t i = from; i < to; ++i, ++column) {
            display::Style glyphStyle = style;
            if (glyphs[i].mnemonic) {
                glyphStyle.attributes |= display::ATTR_UNDERLINE;
            }
            canvas.put(column, row, glyphs[i].glyph, glyphStyle);
        }
    }
}

}  // namespace zirt::platform::user
