#include "protocol/ansi.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zirt::testing {
namespace {

// A style word as the tables write it: {foreground background attributes}, a colour as one of
// "krgybmcw" (black .. white), in capitals for the bright ones, "-" for the pane's own; then b
// (bold), u (underline), v (reverse).
std::string style_name(WORD style) {
    const char* colours = "-krgybmcwKRGYBMCW";
    const unsigned foreground = style & TS_FOREGROUND;
    const unsigned background = (style & TS_BACKGROUND) >> 5;
    std::string name = "{";
    name += foreground <= 16 ? colours[foreground] : '?';
    name += background <= 16 ? colours[background] : '?';
    if (style & TS_BOLD) {
        name += 'b';
    }
    if (style & TS_UNDERLINE) {
        name += 'u';
    }
    if (style & TS_REVERSE) {
        name += 'v';
    }
    if (style & ~(TS_FOREGROUND | TS_BACKGROUND | TS_BOLD | TS_UNDERLINE | TS_REVERSE)) {
        name += '?';
    }
    return name + "}";
}

// What the decodes of a stream gave: the text with a style name wherever its style changes.
struct Decoded {
    std::string text;
    std::vector<std::pair<size_t, WORD>> changes;
    WORD current = TS_DEFAULT;

    std::string marked() const {
        std::string out;
        size_t at = 0;
        for (const auto& [offset, style] : changes) {
            out += text.substr(at, offset - at) + style_name(style);
            at = offset;
        }
        return out + text.substr(at);
    }
};

// One read: decoded in place with as much room for runs as the header promises is enough, and
// the runs checked against what the header says of them.
void feed(AnsiDecoder* decoder, std::string_view piece, Decoded* decoded) {
    std::string buffer(piece);
    const int count = static_cast<int>(buffer.size());
    std::vector<ColourRun> runs(static_cast<size_t>(ansi_most_runs(count)));
    int runCount = -1;
    const int length = ansi_decode(decoder, buffer.data(), count, buffer.data(), runs.data(),
                                   static_cast<int>(runs.size()), &runCount);
    ASSERT_GE(length, 0);
    ASSERT_LE(length, count);
    ASSERT_GE(runCount, 0);
    ASSERT_LE(runCount, static_cast<int>(runs.size()));
    for (int i = 0; i < runCount; ++i) {
        const ColourRun& run = runs[static_cast<size_t>(i)];
        ASSERT_LT(run.offset, length) << "a run past the text";
        if (i == 0) {
            ASSERT_NE(run.style, TS_DEFAULT) << "a first run in the default style";
        } else {
            ASSERT_GT(run.offset, runs[static_cast<size_t>(i) - 1].offset);
            ASSERT_NE(run.style, runs[static_cast<size_t>(i) - 1].style);
        }
    }
    // The text before the first run is in the default style.
    if (length > 0 && (runCount == 0 || runs[0].offset > 0) && decoded->current != TS_DEFAULT) {
        decoded->changes.emplace_back(decoded->text.size(), TS_DEFAULT);
        decoded->current = TS_DEFAULT;
    }
    for (int i = 0; i < runCount; ++i) {
        const ColourRun& run = runs[static_cast<size_t>(i)];
        if (run.style != decoded->current) {
            decoded->changes.emplace_back(decoded->text.size() + run.offset, run.style);
            decoded->current = run.style;
        }
    }
    decoded->text += buffer.substr(0, static_cast<size_t>(length));
}

std::string decode_in_pieces(std::string_view stream, const std::vector<size_t>& cuts) {
    AnsiDecoder decoder{};
    Decoded decoded;
    size_t at = 0;
    for (size_t cut : cuts) {
        feed(&decoder, stream.substr(at, cut - at), &decoded);
        at = cut;
    }
    feed(&decoder, stream.substr(at), &decoded);
    return decoded.marked();
}

// Whole, cut in two at every position, and a byte at a time: always the same text and colours.
void expect_decoded(std::string_view stream, const std::string& expected) {
    EXPECT_EQ(decode_in_pieces(stream, {}), expected) << ::testing::PrintToString(stream);
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        ASSERT_EQ(decode_in_pieces(stream, {cut}), expected)
            << ::testing::PrintToString(stream) << " cut at " << cut;
    }
    std::vector<size_t> every;
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        every.push_back(cut);
    }
    EXPECT_EQ(decode_in_pieces(stream, every), expected)
        << ::testing::PrintToString(stream) << " a byte at a time";
}

struct Case {
    std::string_view stream;
    std::string expected;
};

TEST(AnsiDecoder, SgrSetsTheStyleOfTheTextThatFollows) {
    const Case cases[] = {
        {"plain text\r\n", "plain text\r\n"},
        {"\x1b[31mYou are hungry\x1b[0m\r\n", "{r-}You are hungry{--}\r\n"},
        {"\x1b[1;31mbold red", "{R-b}bold red"},
        {"\x1b[mreset while plain", "reset while plain"},
        {"\x1b[32mg\x1b[mx", "{g-}g{--}x"},
        {"\x1b[94mbright\x1b[39m", "{B-}bright"},
        {"\x1b[1;31;42mA\x1b[22mB\x1b[0mC", "{Rgb}A{rg}B{--}C"},
        {"\x1b[4;7mx\x1b[24my\x1b[27mz", "{--uv}x{--v}y{--}z"},
        {"\x1b[21mdouble", "{--u}double"},
        {"\x1b[31;44mA\x1b[39mB\x1b[49mC", "{rb}A{wb}B{--}C"},
        {"\x1b[101mA\x1b[40mB", "{wR}A{wk}B"},
        // Empty parameters are 0; a trailing empty one resets.
        {"\x1b[;31mx", "{r-}x"},
        {"\x1b[31;mx", "x"},
        // Codes without a look of their own change nothing.
        {"\x1b[3;5;9mx\x1b[31;3mred", "x{r-}red"},
        // Repeats and changes that end where they began leave no run.
        {"\x1b[31mA\x1b[31mB", "{r-}AB"},
        {"\x1b[31m\x1b[32mA", "{g-}A"},
        {"A\x1b[31m\x1b[0mB", "AB"},
        {"\x1b[33m\xc3\xa9t\xc3\xa9", "{y-}\xc3\xa9t\xc3\xa9"},
        {"styled at the end\x1b[35m", "styled at the end"},
    };
    for (const Case& c : cases) {
        expect_decoded(c.stream, c.expected);
    }
}

TEST(AnsiDecoder, ExtendedColoursTakeTheNearestOfTheSixteen) {
    const Case cases[] = {
        {"\x1b[38;5;1mx", "{r-}x"},
        {"\x1b[38;5;9mx", "{R-}x"},
        {"\x1b[38;5;196mx", "{R-}x"},
        {"\x1b[38;5;46mx", "{G-}x"},
        {"\x1b[48;5;21mx", "{wb}x"},
        {"\x1b[38;5;244mx", "{K-}x"},
        {"\x1b[38;5;2;1mx", "{G-b}x"},  // the codes after the colour still count
        {"\x1b[38;5;300mx", "x"},       // no such colour
        {"\x1b[38;5mx", "x"},           // cut short
        {"\x1b[38;2;0;200;0mx", "{g-}x"},
        {"\x1b[38;2;0;0;238;4mx", "{b-u}x"},
        {"\x1b[38;2;999;0;0mx", "{R-}x"},
        {"\x1b[48;2;250;250;0mx", "{kY}x"},
        {"\x1b[38:5:2mx", "{g-}x"},
        {"\x1b[38:2::0:200:0mx", "{g-}x"},
        {"\x1b[38:2:0:200:0mx", "{g-}x"},
        {"\x1b[38:2:0:200:0;4mx", "{g-u}x"},
        {"\x1b[38;2;0;200mx", "x"},
    };
    for (const Case& c : cases) {
        expect_decoded(c.stream, c.expected);
    }
}

// The rule of the header: nothing vanishes on a dark or a light screen.
TEST(AnsiDecoder, ColoursStayReadableOnDarkAndLightScreens) {
    const Case cases[] = {
        {"\x1b[30mblack", "black"},  // black, white and bright white: the default foreground
        {"\x1b[37mwhite", "white"},
        {"\x1b[97mbright", "{--b}bright"},
        {"\x1b[1;37mbold", "{--b}bold"},
        {"\x1b[38;5;232mnearly black", "nearly black"},
        {"\x1b[38;2;250;250;250mnearly white", "{--b}nearly white"},
        {"\x1b[1;30mgray", "{K-b}gray"},  // bold black is gray, seen on both
        {"\x1b[90mgray", "{K-}gray"},
        {"\x1b[44mon blue", "{wb}on blue"},  // the default foreground on a set background
        {"\x1b[47mon white", "{kw}on white"},
        {"\x1b[43mon yellow", "{ky}on yellow"},
        {"\x1b[34;44mhidden", "{wb}hidden"},  // text in its background's colour
        {"\x1b[36;46mhidden", "{kc}hidden"},
        {"\x1b[30;47mblack on white", "{kw}black on white"},
        {"\x1b[37;40mwhite on black", "{wk}white on black"},
        {"\x1b[7mreversed", "{--v}reversed"},
        {"\x1b[30;7mreversed black", "{--v}reversed black"},
    };
    for (const Case& c : cases) {
        expect_decoded(c.stream, c.expected);
    }
}

TEST(AnsiDecoder, OtherSequencesAreDroppedWhole) {
    const Case cases[] = {
        {"a\x1b[2Jb\x1b[10;5Hc\x1b[?25ld\x1b[Ke\x1b[1 qf", "abcdef"},
        {"\x1b[?1mnot bold", "not bold"},  // private: not an SGR
        {"\x1b[>4;2mkeys", "keys"},
        {"\x1b[1$mx", "x"},  // an intermediate byte
        {"a\x1b]0;window title\x07"
         "b\x1b]8;;http://x.org/\x1b\\c",
         "abc"},
        {"a\x1b]0;caf\xc3\xa9\x07"
         "b",
         "ab"},
        {"a\x1bPq#0;2;0;0;0\x1b\\b", "ab"},
        {"a\x1b_app\x1b\\b\x1b^pm\x1b\\c\x1bXsos\x1b\\d", "abcd"},
        {"a\x1b"
         "7b\x1b"
         "8c\x1b(Bd\x1b=e\x1b#8f",
         "abcdef"},
        {"\x1b]0;title\x1b[31mred", "{r-}red"},  // ESC in a string ends it
        // Control bytes inside a sequence are text; CAN and SUB end it; ESC starts another.
        {"a\x1b[3\r\n1mb", "a\r\n{r-}b"},
        {"a\x1b[31\x18mb", "amb"},
        {"a\x1b]title\x1a"
         "b",
         "ab"},
        {"a\x1b[31\x1b[32mb", "a{g-}b"},
        {"a\x1b\x1b[32mb", "a{g-}b"},
        {"a\x1b[3\x7f"
         "1mb",
         "a{r-}b"},
        // A byte of 0x80 or above ends a sequence and is text.
        {"a\x1b[3\xc3\xa9", "a\xc3\xa9"},
        {"a\x1b\xe9", "a\xe9"},
        {"abc\x1b", "abc"},
        {"\x1b[", ""},
    };
    for (const Case& c : cases) {
        expect_decoded(c.stream, c.expected);
    }
}

// A sequence that never ends holds no more than its bound and hides no more than its bound.
TEST(AnsiDecoder, EndlessSequencesAreGivenUpAtTheirBound) {
    std::string osc = "\x1b]0;" + std::string(6000, 'x') + "visible";
    // ESC, "]", "0;" and the first 4092 x's are the sequence; the rest is text.
    expect_decoded(osc, std::string(6000 - 4092, 'x') + "visible");
    std::string csi = "\x1b[" + std::string(5000, '1') + "mx";
    expect_decoded(csi, std::string(5000 - 4094, '1') + "mx");
    // Too many parameters for the decoder to hold: dropped without effect.
    std::string many = "\x1b[";
    for (int i = 0; i < 40; ++i) {
        many += "1;";
    }
    expect_decoded(many + "31mx\x1b[32my", "x{g-}y");
    EXPECT_LE(sizeof(AnsiDecoder), 96u);
}

// The runs never pass the room given, however many the text has.
TEST(AnsiDecoder, RunsStayWithinTheirRoom) {
    std::string stream;
    for (int i = 0; i < 100; ++i) {
        stream += i % 2 == 0 ? "\x1b[31mr" : "\x1b[32mg";
    }
    for (int capacity : {0, 1, 5}) {
        AnsiDecoder decoder{};
        std::string buffer = stream;
        std::vector<ColourRun> runs(static_cast<size_t>(capacity) + 1, ColourRun{0xFFFF, 0xFFFF});
        int count = -1;
        int length = ansi_decode(&decoder, buffer.data(), static_cast<int>(buffer.size()),
                                 buffer.data(), runs.data(), capacity, &count);
        EXPECT_EQ(length, 100);
        EXPECT_LE(count, capacity);
        EXPECT_EQ(runs[static_cast<size_t>(capacity)].offset, 0xFFFF);
    }
}

TEST(AnsiDecoder, PaletteAndNearestColours) {
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(ansi_palette_colour(n), n);
    }
    struct Colour {
        int number;
        WORD colour;
    } palette[] = {
        {16, TEXT_BLACK},  {231, TEXT_BRIGHT_WHITE},
        {196, 9},          {46, 10},
        {21, TEXT_BLUE},   {226, 11},
        {201, 13},         {51, 14},
        {232, TEXT_BLACK}, {244, TEXT_GRAY},
        {250, TEXT_WHITE}, {255, TEXT_WHITE},
        {88, TEXT_RED},    {28, TEXT_GREEN},
        {18, TEXT_BLUE},   {30, TEXT_CYAN},
    };
    for (const Colour& c : palette) {
        EXPECT_EQ(ansi_palette_colour(c.number), c.colour) << c.number;
    }
    EXPECT_EQ(ansi_nearest_colour(128, 0, 0), TEXT_RED);
    EXPECT_EQ(ansi_nearest_colour(200, 200, 190), TEXT_WHITE);
    EXPECT_EQ(ansi_nearest_colour(-5, 300, -1), 10);
}

}  // namespace
}  // namespace zirt::testing
