/*
 * Decodes byte text into code points and works out how each is shown in terminal cells. Each glyph
 * is tried as ASCII, then as a strict UTF-8 sequence, and last as a single Windows-1252 byte, so
 * non-empty text yields a glyph of at least one byte, which is what ends the loop in decode_text.
 * Widths come from binary searches in two sorted range tables. Nothing here keeps state between
 * calls, so the functions can be called in any order.
 */
#include "platform/display/glyphs.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace zirt::display {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

bool is_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Windows-1252 bytes 0x80..0x9F; the rest of 0xA0..0xFF are Latin-1, the same as their code points.
constexpr char32_t CP1252_80_9F[32] = {
    0x20AC,      REPLACEMENT, 0x201A, 0x0192, 0x201E, 0x2026,      0x2020, 0x2021,       // 80..87
    0x02C6,      0x2030,      0x0160, 0x2039, 0x0152, REPLACEMENT, 0x017D, REPLACEMENT,  // 88..8F
    REPLACEMENT, 0x2018,      0x2019, 0x201C, 0x201D, 0x2022,      0x2013, 0x2014,       // 90..97
    0x02DC,      0x2122,      0x0161, 0x203A, 0x0153, REPLACEMENT, 0x017E, 0x0178,       // 98..9F
};

// Only 0x80..0x9F go through the table; any other byte is its own code point. Byte 0x85 reads
// index 5 and gives U+2026, while 0xE9 gives U+00E9.
char32_t from_cp1252(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? CP1252_80_9F[byte - 0x80] : byte;
}

// The length of the sequence a lead byte starts and the range its second byte must fall in;
// the narrowed ranges are what excludes overlongs (E0, F0), surrogates (ED) and values past
// U+10FFFF (F4). Length 0 for bytes that lead nothing (continuations, C0, C1, F5..FF).
struct Lead {
    std::size_t length;
    unsigned low;
    unsigned high;
};

// The range covers the second byte only; later bytes need just the continuation check in
// decode_utf8. For ED the upper limit is 9F, so ED A0 80, which would be U+D800, is refused. For
// F4 it is 8F, so F4 90 80 80, which would be U+110000, is refused too.
Lead classify(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return {3, byte == 0xE0 ? 0xA0u : 0x80u, byte == 0xED ? 0x9Fu : 0xBFu};
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return {4, byte == 0xF0 ? 0x90u : 0x80u, byte == 0xF4 ? 0x8Fu : 0xBFu};
    }
    return {0, 0, 0};
}

// The character a strict UTF-8 sequence at the start of `bytes` encodes, if there is a whole one
// and it can be shown. Example: E2 82 AC gives U+20AC of length 3; E2 82 41 gives nothing.
std::optional<Glyph> decode_utf8(std::string_view bytes) {
    // `bytes` must not be empty; decode_glyph has checked that before it calls.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const Lead shape = classify(lead);
    // The size is checked before bytes[1] is read, and it also bounds the loop below. A sequence
    // cut off by the end of the text, such as E2 82, stops here because 2 < 3.
    if (shape.length == 0 || bytes.size() < shape.length) {
        return std::nullopt;
    }
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second < shape.low || second > shape.high) {
        return std::nullopt;
    }
    // The shift leaves the payload bits of the lead byte: mask 1F for length 2, 0F for 3 and 07
    // for 4. For E2 82 AC the value starts as 2, becomes 0x82 after the second byte and 0x20AC
    // after the third.
    char32_t value = lead & (0x7F >> shape.length);
    // Starts at 1 because the second byte, though already checked against its range, still has to
    // add its six bits.
    for (std::size_t i = 1; i < shape.length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Only lead byte C2 can get here with so small a value: C2 85 gives (2 << 6) | 5 = 0x85.
    if (value < 0xA0) {
        return std::nullopt;  // a C1 control: the two bytes are more likely Windows-1252 text
    }
    return Glyph{value, shape.length};
}

// Valid only for 0x00..0x1F and 0x7F. 0x1B gives U+241B; 0x7F needs its own case because the sum
// would be U+247F, outside the control pictures.
char32_t control_picture(char32_t c) {
    return c == 0x7F ? char32_t{0x2421} : 0x2400 + c;
}

// Both ends are inclusive, so a single character has `first` equal to `last`.
struct Range {
    char32_t first;
    char32_t last;
};

// Combining marks (nonspacing and enclosing) of the scripts up to Limbu and the generic combining
// blocks, the Hangul vowel and final-consonant jamo, and the invisible format characters.
constexpr Range ZERO_WIDTH[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},
    {0x05C1, 0x05C2},   {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A},
    {0x064B, 0x065F},   {0x0670, 0x0670},   {0x06D6, 0x06DC},   {0x06DF, 0x06E4},
    {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0711, 0x0711},   {0x0730, 0x074A},
    {0x07A6, 0x07B0},   {0x07EB, 0x07F3},   {0x07FD, 0x07FD},   {0x0816, 0x0819},
    {0x081B, 0x0823},   {0x0825, 0x0827},   {0x0829, 0x082D},   {0x0859, 0x085B},
    {0x0898, 0x089F},   {0x08CA, 0x08E1},   {0x08E3, 0x0902},   {0x093A, 0x093A},
    {0x093C, 0x093C},   {0x0941, 0x0948},   {0x094D, 0x094D},   {0x0951, 0x0957},
    {0x0962, 0x0963},   {0x0981, 0x0981},   {0x09BC, 0x09BC},   {0x09C1, 0x09C4},
    {0x09CD, 0x09CD},   {0x09E2, 0x09E3},   {0x09FE, 0x0A02},   {0x0A3C, 0x0A3C},
    {0x0A41, 0x0A51},   {0x0A70, 0x0A71},   {0x0A75, 0x0A75},   {0x0A81, 0x0A82},
    {0x0ABC, 0x0ABC},   {0x0AC1, 0x0AC8},   {0x0ACD, 0x0ACD},   {0x0AE2, 0x0AE3},
    {0x0AFA, 0x0B01},   {0x0B3C, 0x0B3C},   {0x0B3F, 0x0B3F},   {0x0B41, 0x0B44},
    {0x0B4D, 0x0B56},   {0x0B62, 0x0B63},   {0x0B82, 0x0B82},   {0x0BC0, 0x0BC0},
    {0x0BCD, 0x0BCD},   {0x0C00, 0x0C00},   {0x0C04, 0x0C04},   {0x0C3C, 0x0C3C},
    {0x0C3E, 0x0C40},   {0x0C46, 0x0C56},   {0x0C62, 0x0C63},   {0x0C81, 0x0C81},
    {0x0CBC, 0x0CBC},   {0x0CBF, 0x0CBF},   {0x0CC6, 0x0CC6},   {0x0CCC, 0x0CCD},
    {0x0CE2, 0x0CE3},   {0x0D00, 0x0D01},   {0x0D3B, 0x0D3C},   {0x0D41, 0x0D44},
    {0x0D4D, 0x0D4D},   {0x0D62, 0x0D63},   {0x0D81, 0x0D81},   {0x0DCA, 0x0DCA},
    {0x0DD2, 0x0DD6},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},
    {0x0EB1, 0x0EB1},   {0x0EB4, 0x0EBC},   {0x0EC8, 0x0ECD},   {0x0F18, 0x0F19},
    {0x0F35, 0x0F35},   {0x0F37, 0x0F37},   {0x0F39, 0x0F39},   {0x0F71, 0x0F7E},
    {0x0F80, 0x0F84},   {0x0F86, 0x0F87},   {0x0F8D, 0x0FBC},   {0x0FC6, 0x0FC6},
    {0x102D, 0x1030},   {0x1032, 0x1037},   {0x1039, 0x103A},   {0x103D, 0x103E},
    {0x1058, 0x1059},   {0x105E, 0x1060},   {0x1071, 0x1074},   {0x1082, 0x1082},
    {0x1085, 0x1086},   {0x108D, 0x108D},   {0x109D, 0x109D},   {0x1160, 0x11FF},
    {0x135D, 0x135F},   {0x1712, 0x1714},   {0x1732, 0x1733},   {0x1752, 0x1753},
    {0x1772, 0x1773},   {0x17B4, 0x17B5},   {0x17B7, 0x17BD},   {0x17C6, 0x17C6},
    {0x17C9, 0x17D3},   {0x17DD, 0x17DD},   {0x180B, 0x180F},   {0x1885, 0x1886},
    {0x18A9, 0x18A9},   {0x1920, 0x1922},   {0x1927, 0x1928},   {0x1932, 0x1932},
    {0x1939, 0x193B},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x200B, 0x200F},
    {0x202A, 0x202E},   {0x2060, 0x2064},   {0x20D0, 0x20FF},   {0x2CEF, 0x2CF1},
    {0x2D7F, 0x2D7F},   {0x2DE0, 0x2DFF},   {0x302A, 0x302D},   {0x3099, 0x309A},
    {0xA66F, 0xA672},   {0xA674, 0xA67D},   {0xA69E, 0xA69F},   {0xA6F0, 0xA6F1},
    {0xD7B0, 0xD7FF},   {0xFB1E, 0xFB1E},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF},   {0x1D167, 0x1D169}, {0x1D17B, 0x1D182}, {0x1D185, 0x1D18B},
    {0x1D1AA, 0x1D1AD}, {0xE0001, 0xE01EF},
};

// East Asian wide and fullwidth characters, and the emoji that show as pictures by default.
constexpr Range DOUBLE_WIDTH[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x1B2FF}, {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7F0},
    {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Holds when no range is reversed and each starts after the one before it ends. Ranges may be
// adjacent but may not share a code point.
template <std::size_t N>
constexpr bool ascending(const Range (&ranges)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first)) {
            return false;
        }
    }
    return true;
}
// in_table looks at one candidate range only, so an entry out of order could give wrong widths.
// This check makes it a build error instead.
static_assert(ascending(ZERO_WIDTH) && ascending(DOUBLE_WIDTH), "width tables must be ascending");

// upper_bound finds the first range that starts after `c`, so only the range before it can hold
// `c`. For U+05C0 in ZERO_WIDTH the range before is 05BF..05BF, which ends too early, and the
// answer is false.
template <std::size_t N>
bool in_table(const Range (&ranges)[N], char32_t c) {
    const auto after =
        std::upper_bound(std::begin(ranges), std::end(ranges), c,
                         [](char32_t value, const Range& r) { return value < r.first; });
    // When `c` lies before the first range there is no previous entry to look at, so that test
    // must come first.
    return after != std::begin(ranges) && c <= std::prev(after)->last;
}

}  // namespace

Glyph decode_glyph(std::string_view bytes) {
    // The only case with length 0; a caller that advances by the length has to stop on empty text
    // itself.
    if (bytes.empty()) {
        return {REPLACEMENT, 0};
    }
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte < 0x80) {
        const bool layout = byte == '\r' || byte == '\n' || byte == '\t';
        const bool control = byte < 0x20 || byte == 0x7F;
        return {control && !layout ? control_picture(byte) : byte, 1};
    }
    // UTF-8 must be tried first, since its bytes also have Windows-1252 readings: C3 A9 would
    // otherwise come out as two characters instead of U+00E9.
    if (const std::optional<Glyph> glyph = decode_utf8(bytes)) {
        return *glyph;
    }
    // Takes one byte even if the lead byte promised more. E2 41 gives U+00E2, and the next call
    // reads 41 as U+0041.
    return {from_cp1252(byte), 1};
}

std::u32string decode_text(std::string_view bytes) {
    std::u32string glyphs;
    // Each glyph takes at least one byte, so the byte count is an upper limit on the number of
    // glyphs.
    glyphs.reserve(bytes.size());
    while (!bytes.empty()) {
        const Glyph glyph = decode_glyph(bytes);
        glyphs.push_back(glyph.codePoint);
        // The length never exceeds what is left, because decode_utf8 refuses sequences longer than
        // the text.
        bytes.remove_prefix(glyph.length);
    }
    return glyphs;
}

int glyph_width(char32_t codePoint) {
    // A shortcut that agrees with the tables, whose lowest entries are U+0300 and U+1100. Control
    // codes count as 1 too, which fits the single picture display_glyph gives them.
    if (codePoint < 0x300) {
        return 1;
    }
    // Zero width has to be asked first because the tables overlap: U+302A..U+302D and
    // U+3099..U+309A also lie inside double-width ranges and would otherwise take two cells.
    if (in_table(ZERO_WIDTH, codePoint)) {
        return 0;
    }
    return in_table(DOUBLE_WIDTH, codePoint) ? 2 : 1;
}

// Applying this twice changes nothing more, since the pictures and U+FFFD are returned as
// themselves.
char32_t display_glyph(char32_t codePoint) {
    if (codePoint < 0x20 || codePoint == 0x7F) {
        return control_picture(codePoint);
    }
    if ((codePoint >= 0x80 && codePoint < 0xA0) || is_surrogate(codePoint) ||
        codePoint > LAST_CODE_POINT) {
        return REPLACEMENT;
    }
    return codePoint;
}

std::string encode_utf8(char32_t codePoint) {
    // Replaced before the length is chosen, so U+D800 comes out as EF BF BD. Control codes are not
    // replaced here: 0x1B gives the raw byte 1B, and display_glyph is what substitutes them.
    if (is_surrogate(codePoint) || codePoint > LAST_CODE_POINT) {
        codePoint = REPLACEMENT;
    }
    std::string bytes;
    if (codePoint < 0x80) {
        bytes += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        // U+00E9 splits into 3 and 0x29, giving C3 A9.
        bytes += static_cast<char>(0xC0 | (codePoint >> 6));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
        bytes += static_cast<char>(0xE0 | (codePoint >> 12));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        // U+1F600 splits into 0, 0x1F, 0x18 and 0, giving F0 9F 98 80.
        bytes += static_cast<char>(0xF0 | (codePoint >> 18));
        bytes += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return bytes;
}

}  // namespace zirt::display
