/*
 * Checks how raw text bytes become glyphs that a terminal can show without being steered by them,
 * and how glyphs go back to bytes. decode_text is tested on whole texts, decode_glyph on the
 * single step with the number of bytes it took, and encode_utf8 by sending code points through it
 * and back. glyph_width and display_glyph are then checked on single code points. The tests share
 * no state; they are tables or full sweeps whose failures name the input in hex.
 */
#include "platform/display/glyphs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using zirt::display::decode_glyph;
using zirt::display::decode_text;
using zirt::display::display_glyph;
using zirt::display::encode_utf8;
using zirt::display::glyph_width;

// Code points as "41 E9 241B", so that a failure shows what came out.
std::string hex(const std::u32string& glyphs) {
    // Digits are uppercase without leading zeros, so CR LF reads "D A". The expected strings in
    // the tables must be written the same way.
    std::string text;
    for (const char32_t c : glyphs) {
        // A space, at most eight hex digits and the terminator make ten bytes, so no code point is
        // cut short.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%s%X", text.empty() ? "" : " ",
                      static_cast<unsigned>(c));
        text += buffer;
    }
    return text;
}

// True for what must never reach a terminal: C0 controls but the three laid out, DEL, C1.
bool is_terminal_control(char32_t c) {
    const bool layout = c == U'\r' || c == U'\n' || c == U'\t';
    // The second range runs from DEL through the last C1 control; 0xA0 is the first value past it
    // that may be shown.
    return (c < 0x20 && !layout) || (c >= 0x7F && c < 0xA0);
}

// Well-formed UTF-8 gives one glyph per sequence. Where a sequence is broken, its first byte alone
// is read as Windows-1252 and decoding goes on with the very next byte. So E0 80 AF, an overlong
// form, gives E0, then 80 as 20AC, then AF. Bytes that Windows-1252 leaves undefined, such as 81,
// become FFFD.
TEST(DecodeText, ShowsHostileBytesAsCharacters) {
    struct Case {
        const char* what;
        std::string_view bytes;
        const char* expected;
    };
    // Rows with an explicit length need it: a plain literal would end at the NUL, and the euro
    // sign cut to two bytes proves that the byte after the end is not used. Literals are split
    // before "b" because a hex escape would take that letter as another digit. C2 85 is
    // well-formed UTF-8 for a C1 control, yet it must come out as two characters, C2 and 2026.
    const Case cases[] = {
        {"the worked example", "\x41\xC3\xA9\xE9\x1B\x0D\x0A", "41 E9 E9 241B D A"},
        {"two-byte UTF-8", "\xC2\xA0\xDF\xBF", "A0 7FF"},
        {"three-byte UTF-8", "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBD", "800 20AC FFFD"},
        {"four-byte UTF-8", "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         "10000 1F600 10FFFF"},
        {"overlong two-byte", "\xC0\xAF\xC1\xBF", "C0 AF C1 BF"},
        {"overlong three-byte", "\xE0\x80\xAF\xE0\x9F\xBF", "E0 20AC AF E0 178 BF"},
        {"overlong four-byte", "\xF0\x80\x80\xAF\xF0\x8F\xBF\xBF", "F0 20AC 20AC AF F0 FFFD BF BF"},
        {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", "ED A0 20AC ED BF BF"},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80\x80\x80",
         "F4 FFFD 20AC 20AC F5 20AC 20AC 20AC"},
        {"bytes that lead nothing", "\xF8\x88\x80\x80\x80\xFE\xFF", "F8 2C6 20AC 20AC 20AC FE FF"},
        {"lone continuations",
         "a\x80\xBF"
         "b",
         "61 20AC BF 62"},
        {"truncated two-byte at the end", "a\xC3", "61 C3"},
        {"truncated three-byte at the end", "a\xE2\x82", "61 E2 201A"},
        {"truncated four-byte at the end", "a\xF0\x9F\x98", "61 F0 178 2DC"},
        {"a lead where a continuation belongs", "\xE2\x82\xC3\xA9\xF0\x9F\x98\xE2\x82\xAC",
         "E2 201A E9 F0 178 2DC 20AC"},
        {"truncated where the text ends", std::string_view("\xE2\x82\xAC", 2), "E2 201A"},
        {"truncated in the middle",
         "\xE2\x82"
         "a\xF0\x9F"
         "b",
         "E2 201A 61 F0 178 62"},
        {"Windows-1252", "\x80\x85\x8A\x91\x92\x93\x94\x96\x97\x99\x9F",
         "20AC 2026 160 2018 2019 201C 201D 2013 2014 2122 178"},
        {"1252 undefined", "\x81\x8D\x8F\x90\x9D", "FFFD FFFD FFFD FFFD FFFD"},
        {"Latin-1 text", "caf\xE9 na\xEFve \xA3", "63 61 66 E9 20 6E 61 EF 76 65 20 A3"},
        {"C1 controls in UTF-8", "\xC2\x85\xC2\x9B", "C2 2026 C2 203A"},
        {"ESC sequences", "\x1B[2J\x1B]0;x\x07", "241B 5B 32 4A 241B 5D 30 3B 78 2407"},
        {"NUL and DEL", std::string_view("a\0\x7F", 3), "61 2400 2421"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(decode_text(c.bytes)), c.expected) << c.what;
    }
}

TEST(DecodeText, ShowsEveryControlByteAsAPictureButTheLineLayoutOnes) {
    for (int byte = 0; byte < 0x20; ++byte) {
        // Built by count, so that byte 0 gives a text of one byte instead of an empty one.
        const std::string bytes(1, static_cast<char>(byte));
        const bool layout = byte == '\r' || byte == '\n' || byte == '\t';
        // The control pictures follow the order of the C0 codes from U+2400, so 0x1B becomes
        // U+241B. DEL does not fit this sum and has its own check after the loop.
        const char32_t expected = layout ? static_cast<char32_t>(byte) : 0x2400 + byte;
        EXPECT_EQ(decode_text(bytes), std::u32string(1, expected)) << "byte " << byte;
    }
    EXPECT_EQ(decode_text("\x7F"), U"\u2421");
}

// Goes through all 65536 pairs, so a control formed by two bytes together is caught as well as one
// passed through alone.
TEST(DecodeText, NoControlSurvivesAnyTwoByteText) {
    for (int first = 0; first < 0x100; ++first) {
        for (int second = 0; second < 0x100; ++second) {
            // Braces make a string of these two characters; parentheses would take the first as a
            // repeat count.
            const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
            for (const char32_t c : decode_text(bytes)) {
                ASSERT_FALSE(is_terminal_control(c)) << std::hex << first << " " << second;
            }
        }
    }
}

// The pair sweep cannot reach sequences of three or four bytes. Taken at face value, C0 9B, E0 80
// 9B and F0 80 80 9B would each decode to 0x1B, which is ESC, and C2 9B to the C1 control CSI.
TEST(DecodeText, NoControlSurvivesEscapesHiddenInLongerSequences) {
    // ESC and CSI as overlongs and as continuation bytes of broken sequences.
    const std::string_view hidden[] = {
        "\xC0\x9B",
        "\xE0\x80\x9B",
        "\xF0\x80\x80\x9B",
        "\xC1\x9B[31m",
        "\xE2\x1B[0m",
        "\xF0\x9F\x1B",
        "\xC2\x9B"
        "31m",
        "\xED\x9B\x9B",
        "\xF4\x9B\x9B\x9B",
        "\xE0\x9B\x9B\x9B",
    };
    for (const std::string_view bytes : hidden) {
        for (const char32_t c : decode_text(bytes)) {
            EXPECT_FALSE(is_terminal_control(c)) << hex(decode_text(bytes));
        }
    }
}

// The length tells a caller how far to move on. A broken sequence takes one byte, so in E2 82 41
// the 82 and the 41 are still there to be decoded. Empty input takes 0 bytes, so a loop has to
// test for the end itself or it would never advance.
TEST(DecodeGlyph, ReportsTheBytesTaken) {
    struct Case {
        std::string_view bytes;
        char32_t codePoint;
        std::size_t length;
    };
    const Case cases[] = {
        {"A", U'A', 1},
        {"\xC3\xA9x", U'\u00E9', 2},
        {"\xE2\x82\xAC", U'\u20AC', 3},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"\xE2\x82", U'\u00E2', 1},  // truncated: the lead alone
        {"\xE2\x82\x41", U'\u00E2', 1},
        {"\r\n", U'\r', 1},
        {"", U'\uFFFD', 0},
    };
    for (const Case& c : cases) {
        const zirt::display::Glyph glyph = decode_glyph(c.bytes);
        EXPECT_EQ(glyph.codePoint, c.codePoint) << hex({c.codePoint});
        EXPECT_EQ(glyph.length, c.length) << hex({c.codePoint});
    }
}

TEST(Utf8, EveryCodePointAboveTheControlsRoundTrips) {
    // Starts at 0xA0 because the values below it do not all come back: controls are turned into
    // pictures or read byte by byte.
    for (char32_t c = 0xA0; c <= 0x10FFFF; ++c) {
        // Surrogates are skipped since encode_utf8 replaces them, so they cannot come back as
        // themselves.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const std::string bytes = encode_utf8(c);
        const zirt::display::Glyph glyph = decode_glyph(bytes);
        ASSERT_EQ(glyph.codePoint, c) << hex({c});
        ASSERT_EQ(glyph.length, bytes.size()) << hex({c});
    }
}

// The valid rows sit where the byte count grows, such as 0x07FF with two bytes and 0x0800 with
// three. Surrogates and values past 0x10FFFF all give EF BF BD, the encoding of U+FFFD.
TEST(Utf8, EncodesCodePointsAndReplacesInvalidOnes) {
    struct Case {
        char32_t codePoint;
        std::string_view bytes;
    };
    const Case cases[] = {
        {U'A', "A"},
        {0x00E9, "\xC3\xA9"},
        {0x07FF, "\xDF\xBF"},
        {0x0800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encode_utf8(c.codePoint), c.bytes) << hex({c.codePoint});
    }
}

// Many rows are neighbours on both sides of a limit: 0xD7A3 is wide and 0xD7A4 is not, and the
// same holds for 0x1F64F and 0x1F650. The Hangul lead 0x1100 takes two cells and the vowel 0x1160
// none, so the pair together fills two.
TEST(GlyphWidth, CombiningZeroWideTwoElseOne) {
    struct Case {
        char32_t codePoint;
        int width;
    };
    const Case cases[] = {
        {U'A', 1},    {0x00E9, 1},  {0x2500, 1},  {0x25A1, 1},  {0x0301, 0},   {0x036F, 0},
        {0x05B4, 0},  {0x064E, 0},  {0x0E31, 0},  {0x200B, 0},  {0x200D, 0},   {0x202E, 0},
        {0xFE0F, 0},  {0xFEFF, 0},  {0xE0041, 0}, {0x1160, 0},  {0x1100, 2},   {0x3000, 2},
        {0x303F, 1},  {0x3042, 2},  {0x4E2D, 2},  {0xAC00, 2},  {0xD7A3, 2},   {0xD7A4, 1},
        {0xFF21, 2},  {0xFF61, 1},  {0x231A, 2},  {0x2B50, 2},  {0x1F600, 2},  {0x1F64F, 2},
        {0x1F650, 1}, {0x1F321, 1}, {0x1F9D1, 2}, {0x20000, 2}, {0x10FFFF, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glyph_width(c.codePoint), c.width) << hex({c.codePoint});
    }
}

// Stricter than decode_text: a tab, which that function keeps for layout, becomes the picture
// 0x2409 here. The input is a code point and not a byte, so 0x80 becomes FFFD and not the
// Windows-1252 euro sign.
TEST(DisplayGlyph, ReplacesWhatNoCellMayHold) {
    struct Case {
        char32_t codePoint;
        char32_t shown;
    };
    const Case cases[] = {
        {0x00, 0x2400},   {0x09, 0x2409},     {0x1B, 0x241B},     {0x1F, 0x241F}, {0x7F, 0x2421},
        {0x80, 0xFFFD},   {0x9B, 0xFFFD},     {0x9F, 0xFFFD},     {0xA0, 0xA0},   {U'A', U'A'},
        {0xD800, 0xFFFD}, {0x110000, 0xFFFD}, {0x1F600, 0x1F600},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex({display_glyph(c.codePoint)}), hex({c.shown})) << hex({c.codePoint});
    }
}

}  // namespace
