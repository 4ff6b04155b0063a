/*
 * Exercises EditText as the model behind an edit control: line queries, selection, replacing,
 * typing, erasing, limits, change reports and caret movement. Most tests load a text, place the
 * selection and make one call, then compare the text, caret and status with a table row. Only CR
 * LF counts as a line break in multiline text, and offsets are in bytes. The line index is also
 * run through a long series of random edits and checked against a fresh scan, since edits can join
 * or split CR LF pairs.
 */
#include "platform/user/edit_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zirt::platform::user {
namespace {

// A document holding `bytes`, with no limit in the way.
struct Loaded : EditText {
    // The limit is raised before the text is stored, because set_text cuts what goes past the
    // limit in force at that moment.
    explicit Loaded(std::string_view bytes, bool multiline = true) : EditText(multiline) {
        set_limit(0);
        set_text(bytes);
    }
};

// What a case asks for decides what its argument means: a byte offset for FromChar and Length, a
// line number for Index, and nothing for Count.
enum class Ask { Count, FromChar, Index, Length };

struct LineCase {
    const char* text;
    Ask ask;
    long argument;
    long expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. PrintToString escapes CR and LF, which keeps failure messages readable.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.text) << " asked " << static_cast<int>(c.ask) << " of "
         << c.argument;
}

class LineMessages : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineMessages, AnswerAtTheEdges) {
    const LineCase& c = GetParam();
    const Loaded text(c.text);
    long answer = 0;
    switch (c.ask) {
        case Ask::Count:
            answer = text.line_count();
            break;
        case Ask::FromChar:
            answer = text.line_from_char(c.argument);
            break;
        case Ask::Index:
            answer = text.line_index(static_cast<int>(c.argument));
            break;
        case Ask::Length:
            answer = text.line_length(c.argument);
            break;
    }
    EXPECT_EQ(answer, c.expected);
}

// Length takes any offset within the line: in "ab\r\n" offset 3, on the LF, still gives 2, while
// offset 4 is the empty last line and gives 0. An offset past the end counts as the last line, but
// a line number past the last gives -1.
INSTANTIATE_TEST_SUITE_P(
    Edges, LineMessages,
    ::testing::Values(
        // Empty text: one empty line.
        LineCase{"", Ask::Count, 0, 1}, LineCase{"", Ask::FromChar, 0, 0},
        LineCase{"", Ask::FromChar, 7, 0}, LineCase{"", Ask::Index, 0, 0},
        LineCase{"", Ask::Index, 1, -1}, LineCase{"", Ask::Length, 0, 0},
        // Ending in CR LF: an empty last line after it; the pair belongs to the line before.
        LineCase{"ab\r\n", Ask::Count, 0, 2}, LineCase{"ab\r\n", Ask::FromChar, 2, 0},
        LineCase{"ab\r\n", Ask::FromChar, 3, 0}, LineCase{"ab\r\n", Ask::FromChar, 4, 1},
        LineCase{"ab\r\n", Ask::FromChar, 99, 1}, LineCase{"ab\r\n", Ask::Index, 1, 4},
        LineCase{"ab\r\n", Ask::Index, 2, -1}, LineCase{"ab\r\n", Ask::Length, 0, 2},
        LineCase{"ab\r\n", Ask::Length, 3, 2}, LineCase{"ab\r\n", Ask::Length, 4, 0},
        // Lone LF and CR are bytes of their line.
        LineCase{"a\nb\rc", Ask::Count, 0, 1}, LineCase{"a\nb\rc", Ask::Length, 2, 5},
        LineCase{"a\nb\rc", Ask::Index, 1, -1},
        // A CR before a pair stays in the line.
        LineCase{"a\r\r\nb", Ask::Count, 0, 2}, LineCase{"a\r\r\nb", Ask::Index, 1, 4},
        LineCase{"a\r\r\nb", Ask::Length, 0, 2}, LineCase{"a\r\r\nb", Ask::FromChar, 2, 0},
        // Empty lines between pairs; an offset at the very end.
        LineCase{"\r\n\r\n", Ask::Count, 0, 3}, LineCase{"\r\n\r\n", Ask::Index, 2, 4},
        LineCase{"\r\n\r\n", Ask::Length, 2, 0}, LineCase{"x\r\nyz", Ask::Length, 5, 2},
        LineCase{"x\r\nyz", Ask::FromChar, 5, 1}));

TEST(EditTextLines, NegativeArgumentsMeanTheCaretsLine) {
    Loaded text("one\r\ntwo\r\nthree");
    text.select(6, 6);
    EXPECT_EQ(text.line_from_char(-1), 1);
    EXPECT_EQ(text.line_index(-1), 5);
    EXPECT_EQ(text.line_length(-1), 3);
    // With a selection, -1 asks for the bytes left unselected on the lines it touches: one "o"
    // before it in "one" and one after it in "two", so 2.
    text.select(1, 7);  // "ne\r\ntw": "o" stays unselected on each line
    EXPECT_EQ(text.line_length(-1), 2);
    text.select(12, 12);
    EXPECT_EQ(text.line_from_char(-1), 2);
    EXPECT_EQ(text.line_index(-1), 10);
}

TEST(EditTextLines, LineTextLeavesOutTheLineBreak) {
    const Loaded text("one\r\ntwo\nx\r\n");
    EXPECT_EQ(text.line_text(0), "one");
    EXPECT_EQ(text.line_text(1), "two\nx");
    EXPECT_EQ(text.line_text(2), "");
    EXPECT_EQ(text.line_text(3), "");
    EXPECT_EQ(text.line_text(-1), "");
}

// Line starts by a plain scan, to check the index that edits keep up to date.
std::vector<long> scanned_starts(std::string_view bytes) {
    std::vector<long> starts{0};
    // Written as at + 1 < size because size - 1 would wrap around for an empty text. For
    // "a\r\r\nb" the pair is found at 2, which gives starts 0 and 4.
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (bytes[at] == '\r' && bytes[at + 1] == '\n') {
            starts.push_back(static_cast<long>(at + 2));
        }
    }
    return starts;
}

TEST(EditTextLines, IndexFollowsEditsThatMakeAndBreakPairs) {
    // The pieces are chosen to make and break pairs: a "\n" put after a lone CR creates a line
    // break, and an "a" put between CR and LF removes one.
    const char* pieces[] = {"\r", "\n", "\r\n", "a", "bc", "\r\r\n\n", "", "\n\r"};
    Loaded text("ab\r\ncd\r\n\r\nef\rg\nh");
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t bound) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
        // The low 8 bits are dropped because they repeat after short periods in this kind of
        // generator.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int step = 0; step < 3000; ++step) {
        const std::size_t length = text.length();
        const std::size_t at = next(static_cast<std::uint32_t>(length + 1));
        // Removes 0 to 3 bytes but never past the end. Either edge may fall between a CR and its
        // LF.
        const std::size_t removed = std::min<std::size_t>(next(4), length - at);
        text.select(at, at + removed);
        text.replace_selection(pieces[next(8)]);
        // Keeps the text short, so the full scan after each step stays cheap, and also tests the
        // removal of many lines at once.
        if (text.length() > 200) {
            text.select(0, 100);
            text.replace_selection("");
        }
        const std::vector<long> expected = scanned_starts(text.text());
        // The count is checked first because the loop uses it to index the expected starts.
        ASSERT_EQ(text.line_count(), static_cast<int>(expected.size())) << "step " << step;
        for (int line = 0; line < text.line_count(); ++line) {
            ASSERT_EQ(text.line_index(line), expected[static_cast<std::size_t>(line)])
                << "step " << step << " line " << line;
        }
    }
}

struct SelectCase {
    long start;
    long end;
    std::size_t anchor;
    std::size_t caret;
};

TEST(EditTextSelection, SetSelClampsAndReadsNegativeEnds) {
    // Every case starts with the caret at 3 in "hello". A negative start ignores the end and
    // leaves a bare caret at 3; a negative end means the end of the text, 5. Other values are cut
    // to 5, and a start after the end is kept as given, with the caret at the lower offset.
    const SelectCase cases[] = {
        {1, 4, 1, 4},  {4, 1, 4, 1},   {0, -1, 0, 5}, {2, 99, 2, 5}, {99, 99, 5, 5},
        {-1, 0, 3, 3}, {-1, -1, 3, 3}, {-7, 2, 3, 3}, {3, -2, 3, 5},
    };
    for (const SelectCase& c : cases) {
        Loaded text("hello");
        text.select(3, 3);
        text.set_selection(c.start, c.end);
        EXPECT_EQ(text.anchor(), c.anchor) << c.start << "," << c.end;
        EXPECT_EQ(text.caret(), c.caret) << c.start << "," << c.end;
        EXPECT_EQ(text.selection_start(), std::min(c.anchor, c.caret));
        EXPECT_EQ(text.selection_end(), std::max(c.anchor, c.caret));
    }
}

TEST(EditTextSelection, SetSelMayStopBetweenCrAndLf) {
    Loaded text("a\r\nb");
    // Offset 2 is the LF. The caret isn't moved to the edge of the pair, so later edits must cope
    // with a position inside it.
    text.set_selection(2, 2);
    EXPECT_EQ(text.caret(), 2u);
    text.set_selection(0, 3);
    EXPECT_EQ(text.selected_text(), "a\r\n");
}

// The anchor is the fixed end of the selection and the caret the moving one, so the anchor may be
// the larger.
struct ReplaceCase {
    const char* text;
    std::size_t anchor;
    std::size_t caret;
    const char* insert;
    std::size_t limit;
    EditStatus status;
    const char* result;
    std::size_t caretAfter;
};

TEST(EditTextReplace, ReplacesTheSelectionWithinTheLimit) {
    // The limit applies to the length after the edit, with the selection already taken off. In
    // "hello" with limit 5, replacing "h" by "J" gives 5 bytes and fits, while "JJ" would give 6
    // and is refused whole rather than cut. Afterwards the caret is behind the inserted bytes,
    // whichever way the selection ran.
    const ReplaceCase cases[] = {
        {"hello", 1, 4, "EY", 0, EditStatus::Changed, "hEYo", 3},
        {"hello", 4, 1, "EY", 0, EditStatus::Changed, "hEYo", 3},
        {"hello", 5, 5, " world", 0, EditStatus::Changed, "hello world", 11},
        {"hello", 0, 5, "", 0, EditStatus::Changed, "", 0},
        {"", 0, 0, "", 0, EditStatus::Unchanged, "", 0},
        {"hello", 5, 5, "!", 5, EditStatus::Full, "hello", 5},
        {"hello", 0, 1, "J", 5, EditStatus::Changed, "Jello", 1},
        {"hello", 0, 1, "JJ", 5, EditStatus::Full, "hello", 1},
        {"hello", 5, 5, "!", 6, EditStatus::Changed, "hello!", 6},
        {"hello", 5, 5, "!!", 6, EditStatus::Full, "hello", 5},
    };
    for (const ReplaceCase& c : cases) {
        Loaded text(c.text);
        text.set_limit(c.limit);
        text.select(c.anchor, c.caret);
        EXPECT_EQ(text.replace_selection(c.insert), c.status) << c.text << " + " << c.insert;
        EXPECT_EQ(text.text(), c.result);
        EXPECT_EQ(text.caret(), c.caretAfter) << c.text << " + " << c.insert;
        if (c.status == EditStatus::Full) {
            // The caret is checked above, so together the two show that neither end moved.
            EXPECT_EQ(text.anchor(), c.anchor) << "a refused edit keeps the selection";
        } else {
            EXPECT_FALSE(text.has_selection());
        }
    }
}

TEST(EditTextReplace, LimitDefaultsAndBounds) {
    EditText text(true);
    EXPECT_EQ(text.limit(), EditText::DEFAULT_LIMIT);
    // Both 0 and a value above the maximum end up as MAX_LIMIT.
    text.set_limit(0);
    EXPECT_EQ(text.limit(), EditText::MAX_LIMIT);
    text.set_limit(1'000'000);
    EXPECT_EQ(text.limit(), EditText::MAX_LIMIT);
    text.set_limit(12);
    EXPECT_EQ(text.limit(), 12u);
}

TEST(EditTextReplace, TextOverALoweredLimitMayOnlyShrink) {
    Loaded text("hello");
    // Lowering the limit doesn't cut the 5 bytes already there. Typing would make 6 and is
    // refused, while backspace leaves 4, still over 3, and is accepted. Replacing 3 of those 4 by
    // one byte then gives "xl".
    text.set_limit(3);
    text.select(5, 5);
    EXPECT_EQ(text.type("x"), EditStatus::Full);
    EXPECT_EQ(text.backspace(), EditStatus::Changed);
    text.select(0, 3);
    EXPECT_EQ(text.replace_selection("x"), EditStatus::Changed);
    EXPECT_EQ(text.text(), "xl");
}

enum class Key { Back, Del };

struct EraseCase {
    const char* text;
    std::size_t anchor;
    std::size_t caret;
    Key key;
    EditStatus status;
    const char* result;
    std::size_t caretAfter;
};

TEST(EditTextTyping, BackspaceAndDeleteTakeWholeUnits) {
    // With no selection a key takes one unit: a CR LF pair, a whole UTF-8 sequence, or a single
    // byte where neither applies. With a selection both keys remove just that, in either
    // direction. The literal before "b" is split because a hex escape would otherwise take the b
    // as another digit.
    const EraseCase cases[] = {
        {"ab\r\ncd", 4, 4, Key::Back, EditStatus::Changed, "abcd", 2},
        {"ab\r\ncd", 2, 2, Key::Del, EditStatus::Changed, "abcd", 2},
        {"a\r\n", 3, 3, Key::Back, EditStatus::Changed, "a", 1},
        // Between CR and LF (only EM_SETSEL puts it there): one byte.
        {"ab\r\ncd", 3, 3, Key::Back, EditStatus::Changed, "ab\ncd", 2},
        {"ab\r\ncd", 3, 3, Key::Del, EditStatus::Changed, "ab\rcd", 3},
        {"a\xC3\xA9", 3, 3, Key::Back, EditStatus::Changed, "a", 1},
        {"\xC3\xA9"
         "b",
         0, 0, Key::Del, EditStatus::Changed, "b", 0},
        {"x\xE2\x82\xAC", 4, 4, Key::Back, EditStatus::Changed, "x", 1},
        {"a\xF0\x9F\x98\x80", 5, 5, Key::Back, EditStatus::Changed, "a", 1},
        // Not UTF-8: a byte at a time (C2 85 would be a C1 control, shown as two bytes).
        {"x\xE9y", 2, 2, Key::Back, EditStatus::Changed, "xy", 1},
        {"\xC2\x85", 2, 2, Key::Back, EditStatus::Changed, "\xC2", 1},
        {"\xE2\x82", 0, 0, Key::Del, EditStatus::Changed, "\x82", 0},
        {"ab", 0, 0, Key::Back, EditStatus::Unchanged, "ab", 0},
        {"ab", 2, 2, Key::Del, EditStatus::Unchanged, "ab", 2},
        {"abcd", 1, 3, Key::Back, EditStatus::Changed, "ad", 1},
        {"abcd", 3, 1, Key::Del, EditStatus::Changed, "ad", 1},
    };
    for (const EraseCase& c : cases) {
        Loaded text(c.text);
        text.select(c.anchor, c.caret);
        const EditStatus status = c.key == Key::Back ? text.backspace() : text.erase_forward();
        EXPECT_EQ(status, c.status) << ::testing::PrintToString(c.text);
        EXPECT_EQ(text.text(), c.result) << ::testing::PrintToString(c.text);
        EXPECT_EQ(text.caret(), c.caretAfter) << ::testing::PrintToString(c.text);
    }
}

TEST(EditTextTyping, ReadOnlyRefusesTypingButNotTheProgram) {
    Loaded text("abc");
    // Read-only holds back the calls that stand for the user's keys. replace_selection and
    // set_text are the program's own and still change the text.
    text.set_read_only(true);
    text.select(1, 1);
    EXPECT_EQ(text.type("x"), EditStatus::ReadOnly);
    EXPECT_EQ(text.backspace(), EditStatus::ReadOnly);
    EXPECT_EQ(text.erase_forward(), EditStatus::ReadOnly);
    EXPECT_EQ(text.text(), "abc");
    EXPECT_EQ(text.replace_selection("x"), EditStatus::Changed);
    EXPECT_EQ(text.text(), "axbc");
    EXPECT_TRUE(text.set_text("new"));
    EXPECT_EQ(text.text(), "new");
}

TEST(EditTextTyping, SingleLineKeepsWhatComesBeforeALineBreak) {
    // In single-line text a lone CR or LF also ends what is kept, unlike in multiline text, where
    // neither breaks a line.
    const std::pair<const char*, const char*> cases[] = {
        {"ab\r\ncd", "ab"}, {"\ncd", ""}, {"a\rb\nc", "a"}, {"plain", "plain"}};
    for (const auto& [insert, kept] : cases) {
        Loaded single("", false);
        // The result is true even when a line break cut the text: false is for a text that didn't
        // fit the limit.
        EXPECT_TRUE(single.set_text(insert));
        EXPECT_EQ(single.text(), kept);
        single.set_text("[]");
        // The caret sits between the brackets, so they show that typing cuts only the inserted
        // bytes. For "\ncd" nothing is left to insert and "[]" stays as it is.
        single.select(1, 1);
        single.type(insert);
        EXPECT_EQ(single.text(), "[" + std::string(kept) + "]");
        Loaded multi("");
        multi.type(insert);
        EXPECT_EQ(multi.text(), insert);
    }
}

struct SetTextCase {
    const char* text;
    std::size_t limit;
    const char* stored;
    bool whole;
};

TEST(EditTextSetText, StoresATextPastTheLimitCutAtAUnit) {
    // The cut moves back to the start of a unit that doesn't fit whole. With limit 3, "ab\r\ncd"
    // would end after the CR, so only "ab" is stored; with limit 4 the pair fits. The two bytes of
    // C3 A9 are kept together in the same way.
    const SetTextCase cases[] = {
        {"abcdef", 4, "abcd", false},     {"ab\r\ncd", 3, "ab", false},
        {"ab\r\ncd", 4, "ab\r\n", false}, {"ab\xC3\xA9", 3, "ab", false},
        {"abc", 3, "abc", true},
    };
    for (const SetTextCase& c : cases) {
        EditText text(true);
        // Must come before set_text, as a limit set later leaves the stored text alone.
        text.set_limit(c.limit);
        EXPECT_EQ(text.set_text(c.text), c.whole) << c.text;
        EXPECT_EQ(text.text(), c.stored) << ::testing::PrintToString(c.text);
    }
}

TEST(EditTextSetText, PutsTheCaretFirstAndClearsModified) {
    Loaded text("abc");
    text.select(3, 3);
    // Sets the modified flag and moves the caret off 0, so the checks after set_text can tell a
    // reset from a starting value.
    text.type("d");
    EXPECT_TRUE(text.modified());
    text.set_text("xyz");
    EXPECT_FALSE(text.modified());
    EXPECT_EQ(text.caret(), 0u);
    EXPECT_FALSE(text.has_selection());
}

// Keeps a copy of each change in order, so they can be checked after the edits are done.
struct Recorder final : TextObserver {
    void text_changed(const TextChange& change) override { changes.push_back(change); }
    std::vector<TextChange> changes;
};

TEST(EditTextObserver, HearsEachChangeOnce) {
    Loaded text("hello");
    Recorder recorder;
    text.set_observer(&recorder);
    text.select(1, 3);
    // Turns "hello" into "hXYZlo", 6 bytes. That length is the limit set next, so the typing that
    // follows is refused and must report nothing.
    text.replace_selection("XYZ");
    text.set_limit(6);
    text.type("too long");
    // Reported as one change covering everything: 6 bytes removed at 0 and 2 inserted.
    text.set_text("ab");
    // The recorder is declared after the text and so destroyed before it. Detaching it keeps the
    // text from holding a pointer to an object that is gone.
    text.set_observer(nullptr);
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[0].offset, 1u);
    EXPECT_EQ(recorder.changes[0].removed, 2u);
    EXPECT_EQ(recorder.changes[0].inserted, 3u);
    EXPECT_EQ(recorder.changes[1].offset, 0u);
    EXPECT_EQ(recorder.changes[1].removed, 6u);
    EXPECT_EQ(recorder.changes[1].inserted, 2u);
}

TEST(EditTextPositions, WordsAreRunsBetweenBlanksAndLineBreaks) {
    const Loaded text("one  two\r\nthree");
    // The words start at 0, 5 and 10, and the text ends at 15. Moving forward skips the rest of a
    // word and then the blanks or line break behind it, so 5 goes to 10 across the CR LF. The last
    // word has no successor and leads to the end.
    const std::pair<std::size_t, std::size_t> forward[] = {
        {0, 5}, {2, 5}, {5, 10}, {10, 15}, {15, 15}};
    for (const auto& [from, to] : forward) {
        EXPECT_EQ(text.next_word(from), to) << from;
    }
    // From inside a word the step goes to that word's start, 6 to 5, and from a start to the word
    // before, 5 to 0.
    const std::pair<std::size_t, std::size_t> backward[] = {
        {15, 10}, {10, 5}, {6, 5}, {5, 0}, {0, 0}};
    for (const auto& [from, to] : backward) {
        EXPECT_EQ(text.previous_word(from), to) << from;
    }
}

TEST(EditTextPositions, StepsOverPairsAndSequences) {
    const Loaded text("a\r\n\xC3\xA9z");
    // 0 a, 1-2 CR LF, 3-4 e-acute, 5 z
    const std::size_t forward[][2] = {{0, 1}, {1, 3}, {2, 3}, {3, 5}, {4, 5}, {5, 6}, {6, 6}};
    for (const auto& step : forward) {
        EXPECT_EQ(text.next_position(step[0]), step[1]) << step[0];
    }
    const std::size_t backward[][2] = {{6, 5}, {5, 3}, {4, 3}, {3, 1}, {2, 1}, {1, 0}, {0, 0}};
    for (const auto& step : backward) {
        EXPECT_EQ(text.previous_position(step[0]), step[1]) << step[0];
    }
}

}  // namespace
}  // namespace zirt::platform::user
