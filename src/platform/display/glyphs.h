// How the bytes of the program's text are shown. Text is bytes (Windows ANSI) and is never
// translated on the way in or out; only the display maps it:
//   - a valid UTF-8 sequence is shown as its character;
//   - any other byte of 0x80 and above as its Windows-1252 character;
//   - control bytes other than CR, LF and TAB as visible substitutes (the control pictures U+2400..
//     U+241F for 0x00..0x1F, U+2421 for 0x7F), so that no byte from a host reaches the terminal as
//     a control sequence.
// Worked example: the bytes 41 C3 A9 E9 1B 0D 0A show as U+0041 U+00E9 U+00E9 U+241B and a line
// end.
//
// Where the rules leave a choice:
//   - the five bytes that Windows-1252 leaves undefined (81 8D 8F 90 9D) show as U+FFFD;
//   - UTF-8 is taken only where it yields a character that can be shown: C2 80..C2 9F, which would
//     be the C1 controls, are read as two Windows-1252 bytes instead (C2 85 shows as "Â…");
//   - a rejected sequence gives up its lead byte only, so the bytes after it are looked at again
//     (E2 82 at the end of a text shows as "â‚").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zirt::display {

// One displayed character and the number of bytes it took (at least 1).
struct Glyph {
    char32_t codePoint;
    std::size_t length;
};

// The glyph that starts at bytes[0]. CR, LF and TAB come back as themselves for the caller to lay
// out. An empty text gives U+FFFD of length 0.
Glyph decode_glyph(std::string_view bytes);

// All glyphs of a byte text, CR, LF and TAB included as themselves.
std::u32string decode_text(std::string_view bytes);

// The display width of a code point in cells: 0 for combining marks, 2 for wide (East Asian)
// characters, else 1. Zero width also covers the invisible format characters (zero-width space and
// joiners, direction marks and overrides, variation selectors, tags), so that none reaches the
// terminal; 2 covers the ideographs, kana, Hangul syllables, fullwidth forms and the emoji that
// show as pictures by default. Marks of the rarer scripts not in the table count as 1.
int glyph_width(char32_t codePoint);

// The code point a cell shows for a code point from anywhere: control code points as their
// pictures like control bytes (TAB as U+2409: laying it out is the caller's business), the C1
// controls, surrogates and values past U+10FFFF as U+FFFD, everything else as itself.
char32_t display_glyph(char32_t codePoint);

// UTF-8 bytes of a code point, for backends and tests.
std::string encode_utf8(char32_t codePoint);

}  // namespace zirt::display
