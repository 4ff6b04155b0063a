#include "platform/user/edit_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/glyphs.h"

namespace zirt::platform::user {
namespace {

// A document and its view; the text outlives the view as members go.
struct View {
    View(std::string_view content, int columns, int rows, bool wrap = true, bool multiline = true,
         bool password = false)
        : wraps(wrap), text(multiline), layout(text, wrap, password) {
        text.set_limit(0);
        text.set_text(content);
        layout.resize(columns, rows);
    }
    void put_caret(std::size_t offset) { text.select(offset, offset); }
    // What the output pane does for each line it gets.
    void append(std::string_view bytes) {
        const auto end = static_cast<long>(text.length());
        text.set_selection(end, end);
        text.replace_selection(bytes);
        layout.scroll_to_caret();
    }

    bool wraps;
    EditText text;
    EditLayout layout;
};

// The rows as they would show, trailing blanks dropped; '#' marks selected cells when asked.
std::vector<std::string> screen(const EditLayout& layout, bool marks = false) {
    std::vector<std::string> shown;
    for (const PaintRow& row : layout.paint(true).rows) {
        std::u32string cells(static_cast<std::size_t>(layout.columns()), U' ');
        for (const PaintGlyph& glyph : row.glyphs) {
            for (int i = 0; i < glyph.cells; ++i) {
                const auto at = static_cast<std::size_t>(glyph.column + i);
                if (marks) {
                    cells[at] = glyph.selected ? U'#' : U'.';
                } else {
                    cells[at] = i == 0 || glyph.glyph == U' ' ? glyph.glyph : U'\0';
                }
            }
        }
        std::string line;
        for (const char32_t cell : cells) {
            if (cell != U'\0') {
                line += display::encode_utf8(cell);
            }
        }
        line.erase(line.find_last_not_of(' ') + 1);
        shown.push_back(line);
    }
    return shown;
}

using Rows = std::vector<std::string>;

struct WrapCase {
    const char* text;
    int columns;
    Rows rows;
    bool wrap = true;
};

void PrintTo(const WrapCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.text) << " in " << c.columns << " columns";
}

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, BreaksRowsWhereTheRulesSay) {
    const WrapCase& c = GetParam();
    View view(c.text, c.columns, 10, c.wrap);
    EXPECT_EQ(screen(view.layout), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Wrapping,
    ::testing::Values(
        // Words: after the last blank before the edge; a blank at the edge hangs.
        WrapCase{"hello world foo", 11, {"hello world", "foo"}},
        WrapCase{"hello world foo", 8, {"hello", "world", "foo"}},
        WrapCase{"ab abcdefghij", 5, {"ab", "abcde", "fghij"}},
        // A word longer than the row breaks at the edge.
        WrapCase{"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
        // Exactly the width, with and without a line break after it.
        WrapCase{"abcde", 5, {"abcde"}}, WrapCase{"abcde\r\nf", 5, {"abcde", "f"}},
        WrapCase{"abcde fgh", 5, {"abcde", "fgh"}},
        // Trailing blanks hang past the edge, also before a line break.
        WrapCase{"abc    def", 5, {"abc", "def"}}, WrapCase{"ab  \r\ncd", 3, {"ab", "cd"}},
        // Tabs run to the next multiple of 8 and may hang like a blank.
        WrapCase{"a\tb", 12, {"a       b"}}, WrapCase{"abcdefg\tx", 10, {"abcdefg x"}},
        WrapCase{"abcdefgh\tx", 10, {"abcdefgh", "x"}},
        // Line breaks: CR LF and lone LF end a row, a lone CR shows nothing.
        WrapCase{"ab\ncd", 10, {"ab", "cd"}}, WrapCase{"ab\rcd", 10, {"abcd"}},
        WrapCase{"ab\r\n", 10, {"ab", ""}}, WrapCase{"", 10, {""}},
        // Wide glyphs do not split; control bytes show as their pictures.
        WrapCase{"ab\xE4\xB8\xAD", 3, {"ab", "\xE4\xB8\xAD"}},
        WrapCase{"\xE4\xB8\xAD\xE4\xB8\xAD", 3, {"\xE4\xB8\xAD", "\xE4\xB8\xAD"}},
        WrapCase{"a\x1b", 5, {"a\xE2\x90\x9B"}},
        // The same past the first eight bytes of a row, which are looked at eight at a time.
        WrapCase{"abcdefghij\xC3\xA9klmnop qrs", 20, {"abcdefghij\xC3\xA9klmnop", "qrs"}},
        WrapCase{"abcdefghi\x1bjk", 20, {"abcdefghi\xE2\x90\x9Bjk"}},
        WrapCase{"abcdefghijklmno\xE4\xB8\xAD", 16, {"abcdefghijklmno", "\xE4\xB8\xAD"}},
        WrapCase{"abcdefghijklmnopqrs\tuv wx", 24, {"abcdefghijklmnopqrs", "uv wx"}},
        // Without wrapping a row runs on out of sight.
        WrapCase{"hello world foo\r\nx", 8, {"hello wo", "x"}, false}));

TEST(EditLayoutPaint, PasswordShowsOneStarPerGlyph) {
    View view("ab c\xC3\xA9\t", 10, 1, false, false, true);
    EXPECT_EQ(screen(view.layout), Rows{"******"});
    view.put_caret(6);
    view.layout.move_caret(CaretMove::WordLeft, false);
    EXPECT_EQ(view.text.caret(), 0u) << "word moves must not reveal the blanks";
}

TEST(EditLayoutPaint, MarksTheSelectionAndPlacesTheCaret) {
    View view("hello world", 20, 2);
    view.text.select(7, 2);
    EXPECT_EQ(screen(view.layout, true), Rows{"..#####...."});
    EditPaint paint = view.layout.paint(false);
    EXPECT_FALSE(paint.rows[0].glyphs[3].selected);
    EXPECT_TRUE(paint.caretShown);
    EXPECT_EQ(paint.caretColumn, 2);
    EXPECT_EQ(paint.caretRow, 0);
}

TEST(EditLayoutPaint, CaretAtAFullRowStaysInTheLastColumn) {
    View view("abcde", 5, 2);
    view.put_caret(5);
    const EditPaint paint = view.layout.paint(true);
    EXPECT_EQ(paint.caretRow, 0);
    EXPECT_EQ(paint.caretColumn, 4);
}

TEST(EditLayoutPaint, CaretOutsideTheViewIsNotShown) {
    View view("a\r\nb\r\nc\r\nd", 5, 2);
    view.put_caret(0);
    EXPECT_EQ(view.layout.scroll_rows(2), 2);
    EXPECT_FALSE(view.layout.paint(true).caretShown);
}

struct Step {
    CaretMove move;
    bool shift;
};

struct MoveCase {
    const char* text;
    int columns;
    std::size_t anchor;
    std::size_t caret;
    std::vector<Step> steps;
    std::size_t anchorAfter;
    std::size_t caretAfter;
};

void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.text) << " from " << c.anchor << "-" << c.caret << " with "
         << c.steps.size() << " moves";
}

class CaretMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CaretMoves, LandWhereEditorsDo) {
    const MoveCase& c = GetParam();
    View view(c.text, c.columns, 5);
    view.text.select(c.anchor, c.caret);
    for (const Step& step : c.steps) {
        view.layout.move_caret(step.move, step.shift);
    }
    EXPECT_EQ(view.text.anchor(), c.anchorAfter);
    EXPECT_EQ(view.text.caret(), c.caretAfter);
}

// 0 "one two" 7 CR LF, 9 "three" 14 CR LF, 16 "xy" 18.
constexpr const char* LINES = "one two\r\nthree\r\nxy";
// Wrapped at 8: [0,6) "hello ", [6,12) "world ", [12,15) "foo".
constexpr const char* WORDS = "hello world foo";
using M = CaretMove;

INSTANTIATE_TEST_SUITE_P(
    Keys, CaretMoves,
    ::testing::Values(
        // Left and Right step over CR LF; from between them to its nearer end.
        MoveCase{LINES, 20, 9, 9, {{M::Left, false}}, 7, 7},
        MoveCase{LINES, 20, 7, 7, {{M::Right, false}}, 9, 9},
        MoveCase{LINES, 20, 8, 8, {{M::Right, false}}, 9, 9},
        MoveCase{LINES, 20, 8, 8, {{M::Left, false}}, 7, 7},
        MoveCase{"a\xC3\xA9"
                 "b",
                 20,
                 1,
                 1,
                 {{M::Right, false}},
                 3,
                 3},
        MoveCase{"a\xC3\xA9"
                 "b",
                 20,
                 3,
                 3,
                 {{M::Left, false}},
                 1,
                 1},
        // Without Shift a selection collapses to the side moved to; with Shift it grows.
        MoveCase{LINES, 20, 5, 2, {{M::Left, false}}, 2, 2},
        MoveCase{LINES, 20, 2, 5, {{M::Left, false}}, 2, 2},
        MoveCase{LINES, 20, 5, 2, {{M::Right, false}}, 5, 5},
        MoveCase{LINES, 20, 2, 5, {{M::Left, true}}, 2, 4},
        MoveCase{LINES, 20, 2, 5, {{M::Right, true}, {M::Right, true}, {M::Right, true}}, 2, 9},
        MoveCase{LINES, 20, 0, 0, {{M::Left, false}}, 0, 0},
        MoveCase{LINES, 20, 18, 18, {{M::Right, false}}, 18, 18},
        // Words.
        MoveCase{LINES, 20, 0, 0, {{M::WordRight, false}}, 4, 4},
        MoveCase{LINES, 20, 4, 4, {{M::WordRight, false}}, 9, 9},
        MoveCase{LINES, 20, 9, 9, {{M::WordLeft, false}}, 4, 4},
        MoveCase{LINES, 20, 0, 0, {{M::WordRight, true}, {M::WordRight, true}}, 0, 9},
        // Home and End of hard rows; End of the last row is the end of the text.
        MoveCase{LINES, 20, 11, 11, {{M::Home, false}}, 9, 9},
        MoveCase{LINES, 20, 10, 10, {{M::End, false}}, 14, 14},
        MoveCase{LINES, 20, 16, 16, {{M::End, true}}, 16, 18},
        MoveCase{LINES, 20, 5, 5, {{M::TextEnd, true}}, 5, 18},
        MoveCase{LINES, 20, 5, 5, {{M::TextStart, false}}, 0, 0},
        // Up and Down keep the goal column over shorter rows.
        MoveCase{LINES, 20, 11, 11, {{M::Up, false}}, 2, 2},
        MoveCase{LINES, 20, 2, 2, {{M::Down, false}}, 11, 11},
        MoveCase{LINES, 20, 12, 12, {{M::Down, false}}, 18, 18},
        MoveCase{LINES, 20, 6, 6, {{M::Down, false}, {M::Down, false}}, 18, 18},
        MoveCase{LINES,
                 20,
                 6,
                 6,
                 {{M::Down, false}, {M::Down, false}, {M::Up, false}, {M::Up, false}},
                 6,
                 6},
        MoveCase{LINES, 20, 2, 2, {{M::Down, true}}, 2, 11},
        // A move along the row takes a new goal.
        MoveCase{LINES,
                 20,
                 6,
                 6,
                 {{M::Down, false}, {M::Left, false}, {M::Right, false}, {M::Up, false}},
                 5,
                 5},
        MoveCase{LINES, 20, 2, 2, {{M::Up, false}}, 2, 2},
        MoveCase{LINES, 20, 17, 17, {{M::Down, false}}, 17, 17},
        // Wrapped rows: a position at the wrap is on the lower row; End stops before the blank.
        MoveCase{WORDS, 8, 8, 8, {{M::Home, false}}, 6, 6},
        MoveCase{WORDS, 8, 7, 7, {{M::End, false}}, 11, 11},
        MoveCase{WORDS, 8, 0, 0, {{M::End, false}}, 5, 5},
        MoveCase{WORDS, 8, 2, 2, {{M::Down, false}}, 8, 8},
        MoveCase{WORDS, 8, 6, 6, {{M::Up, false}}, 0, 0},
        MoveCase{WORDS, 8, 13, 13, {{M::Up, false}}, 7, 7},
        MoveCase{WORDS, 8, 4, 4, {{M::Down, false}, {M::Down, false}}, 15, 15}));

std::string numbered_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? "\r\n" : "") + std::string("L") + static_cast<char>('0' + i / 10) +
                static_cast<char>('0' + i % 10);
    }
    return text;  // line i at 5 * i
}

struct PageCase {
    std::size_t caret;
    std::vector<CaretMove> moves;
    std::size_t caretAfter;
    int firstLine;
};

TEST(EditLayoutPages, MoveTheCaretAndTheViewByTheHeight) {
    const PageCase cases[] = {
        {5, {M::PageDown}, 25, 4},
        {5, {M::PageDown, M::PageUp}, 5, 0},
        {7, {M::PageDown}, 27, 4},  // the goal column goes along
        {0, {M::TextEnd, M::PageUp}, 78, 12},
        {0, {M::TextEnd, M::PageUp, M::PageDown}, 98, 16},
        {0, {M::TextEnd, M::PageDown}, 98, 16},
        {90, {M::PageDown}, 95, 16},
        {12, {M::PageUp}, 2, 0},
    };
    for (const PageCase& c : cases) {
        View view(numbered_lines(20), 10, 4);
        view.put_caret(c.caret);
        view.layout.scroll_to_caret();
        for (const CaretMove move : c.moves) {
            view.layout.move_caret(move, false);
        }
        EXPECT_EQ(view.text.caret(), c.caretAfter) << "from " << c.caret;
        EXPECT_EQ(view.layout.first_visible_line(), c.firstLine) << "from " << c.caret;
    }
}

TEST(EditLayoutScroll, RowsStopAtTheTopAndWithTheLastRowAtTheBottom) {
    View view(numbered_lines(10), 10, 4);
    EXPECT_EQ(view.layout.scroll_rows(-3), 0);
    EXPECT_EQ(view.layout.scroll_rows(100), 6);
    EXPECT_EQ(view.layout.first_visible_line(), 6);
    EXPECT_EQ(view.layout.scroll_rows(1), 0);
    EXPECT_EQ(view.layout.scroll_rows(-2), -2);
    EXPECT_EQ(view.layout.scroll_rows(-100), -4);
    EXPECT_EQ(view.layout.first_visible(), 0u);
}

TEST(EditLayoutScroll, AppendsKeepTheCaretOnTheBottomRow) {
    View view("", 20, 3);
    for (int line = 1; line <= 8; ++line) {
        view.append("line " + std::to_string(line) + "\r\n");
        EXPECT_EQ(view.layout.first_visible_line(), std::max(0, view.text.line_count() - 3));
    }
    EXPECT_EQ(screen(view.layout), (Rows{"line 7", "line 8", ""}));
    view.append(std::string(45, 'x'));  // three rows of one line
    EXPECT_EQ(screen(view.layout), (Rows{"xxxxxxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxxxxxx", "xxxxx"}));
    const EditPaint paint = view.layout.paint(true);
    EXPECT_EQ(paint.caretRow, 2);
    EXPECT_EQ(paint.caretColumn, 5);
}

// The terminal resized under a pane: one that showed its newest line keeps it on the bottom row,
// through any sizes (none at all among them) and rewrapping; one scrolled back keeps its first row
// and fills from above rather than leave rows empty below the text.
TEST(EditLayoutScroll, AResizedViewKeepsItsEndInSightOrItsFirstRow) {
    View view("", 20, 4);
    for (int line = 1; line <= 12; ++line) {
        view.append("line " + std::to_string(line) + " of the text\r\n");
    }
    EXPECT_EQ(screen(view.layout).back(), "");  // the caret's empty row after the last line
    view.layout.resize(20, 2);
    EXPECT_EQ(screen(view.layout), (Rows{"line 12 of the text", ""}));
    view.layout.resize(8, 3);
    EXPECT_EQ(screen(view.layout), (Rows{"of the", "text", ""}));
    view.layout.resize(8, 0);
    view.layout.resize(30, 5);
    EXPECT_EQ(screen(view.layout), (Rows{"line 9 of the text", "line 10 of the text",
                                         "line 11 of the text", "line 12 of the text", ""}));

    view.layout.scroll_rows(-7);  // back to line 2, reading
    view.layout.resize(30, 2);
    EXPECT_EQ(screen(view.layout), (Rows{"line 2 of the text", "line 3 of the text"}));
    view.layout.scroll_rows(100);
    view.layout.scroll_rows(-3);  // lines 9 and 10
    view.layout.resize(30, 3);
    EXPECT_EQ(screen(view.layout).front(), "line 9 of the text");
    view.layout.scroll_rows(-1);
    view.layout.resize(30, 8);  // taller than what lies below: rows come from above
    EXPECT_EQ(screen(view.layout).front(), "line 6 of the text");
    EXPECT_EQ(screen(view.layout).back(), "");
}

TEST(EditLayoutScroll, CaretAboveTheViewComesToTheTopRow) {
    View view(numbered_lines(20), 10, 4);
    view.layout.scroll_rows(10);
    view.put_caret(37);  // line 7
    view.layout.scroll_to_caret();
    EXPECT_EQ(view.layout.first_visible_line(), 7);
    view.put_caret(60);  // line 12, just below the view
    view.layout.scroll_to_caret();
    EXPECT_EQ(view.layout.first_visible_line(), 9);
}

// The scroll waits for the next look, but it is for the caret it was asked for: a selection moved
// without a scroll, before anyone looked, leaves the view where that caret had put it.
TEST(EditLayoutScroll, AWaitingScrollIsForTheCaretItWasAskedFor) {
    View view(numbered_lines(20), 10, 4);
    view.put_caret(60);  // line 12, below the view
    view.layout.scroll_to_caret();
    view.put_caret(0);  // as EM_SETSEL with its no-scroll flag
    EXPECT_EQ(view.layout.first_visible_line(), 9);
}

// Appends that nobody looks at in between (thousands between two frames) end in the view that
// looking after each one gives, trims of the top included.
TEST(EditLayoutScroll, AppendsWithoutALookBetweenEndWhereLookingAfterEachEnds) {
    View looked("", 30, 5);
    View unlooked("", 30, 5);
    for (int line = 0; line < 300; ++line) {
        const std::string text =
            "line " + std::to_string(line) + (line % 7 ? "\r\n" : " and a longer tail to wrap\r\n");
        for (View* view : {&looked, &unlooked}) {
            view->append(text);
            if (line % 50 == 49) {  // the pane drops its top half, as the output pane trims
                view->text.set_selection(0, static_cast<long>(view->text.length() / 2));
                view->text.replace_selection("");
                view->layout.scroll_to_caret();
            }
        }
        looked.layout.first_visible();
    }
    EXPECT_EQ(unlooked.layout.first_visible(), looked.layout.first_visible());
    EXPECT_EQ(screen(unlooked.layout), screen(looked.layout));
}

TEST(EditLayoutScroll, EditsBeforeTheViewLeaveItsRows) {
    View view(numbered_lines(20), 10, 3);
    view.layout.scroll_rows(10);
    const Rows before = screen(view.layout);
    view.text.set_selection(0, 10);  // lines 0 and 1
    view.text.replace_selection("");
    EXPECT_EQ(screen(view.layout), before);
    EXPECT_EQ(view.layout.first_visible_line(), 8);
    view.text.set_selection(0, 0);
    view.text.replace_selection("new\r\nlines\r\nhere ");
    EXPECT_EQ(screen(view.layout), before);
    EXPECT_EQ(view.layout.first_visible_line(), 10);
}

TEST(EditLayoutScroll, SidewaysKeepsTheCaretInView) {
    View view("short\r\n" + std::string(30, 'x'), 10, 2, false);
    view.put_caret(37);
    view.layout.scroll_to_caret();
    EXPECT_EQ(view.layout.horizontal_scroll(), 21);
    EXPECT_EQ(screen(view.layout), (Rows{"", "xxxxxxxxx"}));
    EXPECT_EQ(view.layout.paint(true).caretColumn, 9);
    view.layout.move_caret(CaretMove::Home, false);
    EXPECT_EQ(view.layout.horizontal_scroll(), 0);
    view.layout.scroll_columns(-5);
    EXPECT_EQ(view.layout.horizontal_scroll(), 0);
}

TEST(EditLayoutScroll, EstimatesRowsFromTheLines) {
    const std::string line(25, 'x');
    View view(line + "\r\n" + line + "\r\n" + line + "\r\n" + line, 10, 3);
    // Lines at 0, 27, 54, 81, each of three rows.
    view.layout.scroll_rows(4);
    EXPECT_EQ(view.layout.first_visible(), 37u);
    ScrollInfo info = view.layout.scroll_info();
    EXPECT_EQ(info.totalRows, 12);
    EXPECT_EQ(info.firstRow, 4);
    EXPECT_EQ(info.pageRows, 3);
    view.layout.scroll_to_row(7);
    EXPECT_EQ(view.layout.first_visible(), 64u);
    view.layout.scroll_to_row(100);  // as far as keeps the bottom row filled
    EXPECT_EQ(view.layout.first_visible(), 81u);
    view.layout.scroll_to_row(0);
    EXPECT_EQ(view.layout.first_visible(), 0u);
    View flat("a\r\nbb\r\n" + line, 10, 3, false);
    EXPECT_EQ(flat.layout.scroll_info().totalRows, 3);
}

// A view kept up to date by edits against one laid out afresh at the same first row.
void expect_matches_fresh(const View& view, const std::string& context) {
    View fresh(view.text.text(), view.layout.columns(), view.layout.rows(), view.wraps,
               view.text.multiline());
    fresh.text.select(view.text.anchor(), view.text.caret());
    fresh.layout.show_row_of(view.layout.first_visible());
    fresh.layout.scroll_columns(view.layout.horizontal_scroll());
    ASSERT_EQ(fresh.layout.first_visible(), view.layout.first_visible())
        << context << ": the first visible offset is no row start";
    ASSERT_EQ(screen(fresh.layout), screen(view.layout)) << context;
    const EditPaint kept = view.layout.paint(true);
    const EditPaint laid = fresh.layout.paint(true);
    ASSERT_EQ(kept.caretShown, laid.caretShown) << context;
    ASSERT_EQ(kept.caretRow, laid.caretRow) << context;
    ASSERT_EQ(kept.caretColumn, laid.caretColumn) << context;
}

struct Random {
    std::uint32_t below(std::uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    }
    std::uint32_t seed;
};

std::string output_line(int number, Random& random) {
    static const char* const words[] = {"the",
                                        "orc",
                                        "swings",
                                        "at",
                                        "you",
                                        "and",
                                        "misses",
                                        "completely",
                                        "--",
                                        "a",
                                        "very-long-hyphenated-word"};
    std::string line = "line " + std::to_string(number);
    const std::uint32_t count = 2 + random.below(24);
    for (std::uint32_t i = 0; i < count; ++i) {
        line += ' ';
        line += words[random.below(11)];
    }
    return line + "\r\n";
}

TEST(EditLayoutScroll, OutputPaneTrimmingKeepsTheLastRowsInView) {
    View view("", 78, 16);
    Random random{7};
    int trims = 0;
    for (int number = 0; number < 1200; ++number) {
        view.append(output_line(number, random));
        const EditPaint paint = view.layout.paint(true);
        ASSERT_TRUE(paint.caretShown);
        ASSERT_EQ(paint.caretRow, static_cast<int>(paint.rows.size()) - 1);
        if (view.text.line_count() > 16) {
            ASSERT_EQ(paint.rows.size(), 16u) << "line " << number;
        }
        expect_matches_fresh(view, "line " + std::to_string(number));
        if (view.text.length() > 20000) {  // the program's trim, message for message
            const int line = view.text.line_from_char(10000);
            const long index = view.text.line_index(line);
            view.text.set_selection(0, index);
            view.text.replace_selection("");
            view.layout.scroll_to_caret();
            ++trims;
            ASSERT_EQ(view.text.text().substr(0, 5), "line ");
            ASSERT_LT(view.text.length(), 10000u + 2 * 300u);  // whole lines of under 300 bytes
            EXPECT_EQ(view.layout.first_visible(), 0u) << "the caret is at 0 until the next line";
        }
    }
    EXPECT_GT(trims, 5);
}

// The view a full layout gives for the caret at the end of the text: the caret's row laid out
// from the start of its piece, and as many rows above it as fill the view.
void expect_follows_like_a_full_layout(const View& view, const std::string& context) {
    View full(view.text.text(), view.layout.columns(), view.layout.rows(), view.wraps);
    full.put_caret(full.text.length());
    full.layout.show_row_of(full.text.length());
    full.layout.scroll_rows(-(full.layout.rows() - 1));
    full.layout.scroll_to_caret();  // sideways only: the caret's row is in view
    ASSERT_EQ(view.layout.first_visible(), full.layout.first_visible()) << context;
    ASSERT_EQ(screen(view.layout), screen(full.layout)) << context;
    const EditPaint kept = view.layout.paint(true);
    ASSERT_TRUE(kept.caretShown) << context;
    ASSERT_EQ(kept.caretRow, full.layout.paint(true).caretRow) << context;
}

// The output pane's appends, far below the view when a piece without line ends grows by more rows
// than two views hold: the view followed from the rows it has must be the one a full layout
// gives, also after the front is trimmed (by whole lines as the program does, or into the piece)
// and after the view was scrolled up a little.
TEST(EditLayoutIncremental, FollowingAppendsMatchesAFullLayout) {
    struct FollowCase {
        const char* what;
        int columns;
        int rows;
        std::vector<std::string> appends;  // taken in turn
        int steps;
        std::size_t trimPast;  // 0: never
        bool intoThePiece;     // trim to a fixed offset rather than to a line start
        bool wrap = true;
    };
    const std::string words = "the orc swings at you and misses completely -- ";
    const FollowCase cases[] = {
        {"words, 1 x 1", 1, 1, {words}, 120, 0, false},
        {"words, 1 x 3", 1, 3, {words}, 120, 0, false},
        {"words, 8 x 3", 8, 3, {words, "a", " ", "unbrokenwordthatislong"}, 200, 0, false},
        {"single bytes, 2 x 2", 2, 2, {"x", " ", "y", "\t"}, 400, 0, false},
        {"blanks at the ends, 3 x 2", 3, 2, {"ab   ", "   ", "c"}, 300, 0, false},
        {"UTF-8, 1 x 2", 1, 2, {"\xC3\xA9", "\xE4\xB8\xAD", "a\xC3"}, 300, 0, false},
        {"cut UTF-8, 2 x 1", 2, 1, {"a", "\xE4", "\xB8", "\xAD", "\xB8"}, 300, 0, false},
        {"bare CRs, 4 x 2", 4, 2, {"map\r", "row two\r", "x"}, 200, 0, false},
        {"line ends now and then, 6 x 2", 6, 2, {words, words, "\r\n", "\n"}, 200, 0, false},
        {"trimmed by lines, 5 x 3", 5, 3, {words, "\r\n", words}, 300, 600, false},
        {"trimmed into the piece, 1 x 2", 1, 2, {words}, 200, 700, true},
        {"trimmed into the piece, 9 x 4", 9, 4, {words, "z"}, 200, 700, true},
        {"a wide pane, 78 x 16", 78, 16, {words + words + words}, 150, 4000, false},
        {"without wrapping, 4 x 2", 4, 2, {words, "\r\n", "\n"}, 100, 900, false, false},
    };
    for (const FollowCase& c : cases) {
        View view("", c.columns, c.rows, c.wrap);
        for (int step = 0; step < c.steps; ++step) {
            const std::string context = std::string(c.what) + ", step " + std::to_string(step);
            view.append(c.appends[static_cast<std::size_t>(step) % c.appends.size()]);
            expect_follows_like_a_full_layout(view, context);
            expect_matches_fresh(view, context);
            if (step % 7 == 6) {  // a look back, which the next append ends
                view.layout.scroll_rows(-c.rows);
                expect_matches_fresh(view, context + ", scrolled up");
            }
            if (c.trimPast != 0 && view.text.length() > c.trimPast) {
                const std::size_t half = c.trimPast / 2;
                const long to =
                    c.intoThePiece
                        ? static_cast<long>(half)
                        : view.text.line_index(view.text.line_from_char(static_cast<long>(half)));
                if (to > 0) {
                    view.text.set_selection(0, to);
                    view.text.replace_selection("");
                    if (!c.intoThePiece) {
                        view.layout.scroll_to_caret();
                    }
                    expect_matches_fresh(view, context + ", trimmed");
                }
            }
        }
    }
}

TEST(EditLayoutIncremental, EditsAnywhereMatchAFreshLayout) {
    const char* const pieces[] = {
        "a",     "word ", "\r\n",     "\n",           "\r",
        "\t",    "  ",    "\xC3\xA9", "\xE4\xB8\xAD", "unbrokenwordthatislong",
        "x y z "};
    const CaretMove moves[] = {M::Left, M::Right,  M::Up,       M::Down,     M::Home,
                               M::End,  M::PageUp, M::PageDown, M::WordLeft, M::TextEnd};
    struct Shape {
        int columns;
        int rows;
        bool wrap;
    };
    for (const Shape shape :
         {Shape{1, 3, true}, Shape{7, 4, true}, Shape{20, 5, true}, Shape{7, 4, false}}) {
        View view("some words\r\nto start\nwith a\tfew rows of text", shape.columns, shape.rows,
                  shape.wrap);
        Random random{static_cast<std::uint32_t>(shape.columns * 31 + shape.wrap)};
        for (int step = 0; step < 700; ++step) {
            const std::uint32_t op = random.below(10);
            const auto length = static_cast<std::uint32_t>(view.text.length());
            if (op < 6) {
                const std::size_t at = random.below(length + 1);
                const std::size_t removed = std::min<std::size_t>(random.below(6), length - at);
                view.text.select(at, at + removed);
                view.text.replace_selection(pieces[random.below(11)]);
                if (random.below(2) == 0) {
                    view.layout.scroll_to_caret();
                }
            } else if (op == 6) {
                view.layout.scroll_rows(static_cast<int>(random.below(9)) - 4);
            } else if (op == 7) {
                view.layout.move_caret(moves[random.below(10)], random.below(2) == 0);
            } else if (op == 8) {
                const std::size_t hit = view.layout.hit_test(static_cast<int>(random.below(24)) - 2,
                                                             static_cast<int>(random.below(9)) - 2);
                view.put_caret(hit);
                view.layout.scroll_to_caret();
            } else if (length > 300) {
                view.text.set_selection(0, random.below(length / 2));
                view.text.replace_selection("");
            }
            expect_matches_fresh(view, "step " + std::to_string(step) + " of " +
                                           std::to_string(shape.columns) + " columns");
        }
    }
}

struct EditCase {
    const char* text;
    int columns;
    std::size_t at;
    std::size_t removed;
    const char* insert;
};

TEST(EditLayoutIncremental, EditsThatChangeHowARowEndsRelayIt) {
    const EditCase cases[] = {
        // Cutting a wide glyph at the wrap into two narrow bytes pulls one up.
        {"ab\xE4\xB8\xAD", 3, 4, 1, ""},
        {"ab\xE4\xB8", 3, 4, 0, "\xAD"},
        // A word shortened at the start of the next row moves up; a blank splits one.
        {"abc defgh", 6, 4, 3, ""},
        {"abcdefgh", 6, 7, 0, " "},
        // Joining and splitting a CR LF pair at the edge.
        {"abc\r\ndef", 3, 4, 1, ""},
        {"abc\rdef", 3, 4, 0, "\n"},
        {"abc\ndef", 3, 3, 0, "x"},
    };
    for (const EditCase& c : cases) {
        View view(c.text, c.columns, 1);
        view.layout.paint(true);  // lays out the row below too
        view.text.select(c.at, c.at + c.removed);
        view.text.replace_selection(c.insert);
        for (int row = 0; row < 3; ++row) {
            expect_matches_fresh(view, ::testing::PrintToString(c.text));
            view.layout.scroll_rows(1);
        }
    }
}

struct HitCase {
    int column;
    int row;
    std::size_t offset;
};

TEST(EditLayoutHitTest, FindsThePositionUnderACell) {
    // Rows at 8: [0,6) "hello ", [6,12) "world ", [12,17) "foo" CR LF, [17,20) "ab" TAB, [20,21)
    // "c".
    View view("hello world foo\r\nab\tc", 8, 5);
    const HitCase cases[] = {
        {0, 0, 0},  {3, 0, 3},  {5, 0, 5},  {7, 0, 5},  {0, 1, 6},  {-2, 1, 6}, {1, 2, 13},
        {7, 2, 15}, {1, 3, 18}, {4, 3, 19}, {7, 3, 19}, {0, 4, 20}, {5, 4, 21}, {3, 9, 21},
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(view.layout.hit_test(c.column, c.row), c.offset) << c.column << "," << c.row;
    }
    View low("hello world foo\r\nab\tc", 8, 2);
    EXPECT_EQ(low.layout.scroll_rows(2), 2);
    EXPECT_EQ(low.layout.hit_test(1, -1), 7u);
    EXPECT_EQ(low.layout.hit_test(1, -5), 1u);
}

TEST(EditLayoutHitTest, WideGlyphsAndSidewaysScroll) {
    View wide(
        "a\xE4\xB8\xAD"
        "b",
        10, 1);
    const HitCase cases[] = {{1, 0, 1}, {2, 0, 1}, {3, 0, 4}, {9, 0, 5}};
    for (const HitCase& c : cases) {
        EXPECT_EQ(wide.layout.hit_test(c.column, c.row), c.offset) << c.column;
    }
    View single("abcdefghij", 4, 1, false, false);
    single.put_caret(10);
    single.layout.scroll_to_caret();
    EXPECT_EQ(single.layout.horizontal_scroll(), 7);
    EXPECT_EQ(single.layout.hit_test(0, 0), 7u);
    EXPECT_EQ(single.layout.hit_test(3, 0), 10u);
}

}  // namespace
}  // namespace zirt::platform::user
