/*
 * Checks that the style runs of an EditText stay in step with its bytes as text is inserted,
 * removed, replaced and restyled. Each test edits through a small EditText subclass, then turns
 * the result into one letter per byte, which also checks that the run list is in its shortest
 * ordered form. The fixed cases pin down single edits and odd run arguments. The last test applies
 * thousands of random edits to the text and to a plain vector of styles, and compares the two
 * after every step.
 */
#include "platform/user/edit_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/user/edit_text.h"

namespace zirt::platform::user {
namespace {

constexpr WORD RED = text_foreground(TEXT_RED);
constexpr WORD GREEN = text_foreground(TEXT_GREEN);
constexpr WORD BLUE_ON_WHITE = text_foreground(TEXT_BLUE) | text_background(TEXT_WHITE) | TS_BOLD;

// The styles are case labels, so they must be distinct constants or the switch won't compile. A
// style the tests never paint becomes '?', which matches no expected string.
char letter(WORD style) {
    switch (style) {
        case TS_DEFAULT:
            return '.';
        case RED:
            return 'r';
        case GREEN:
            return 'g';
        case BLUE_ON_WHITE:
            return 'b';
        default:
            return '?';
    }
}

// The style of every byte as a letter, after checking the list's own rules: runs in order, within
// the text, neighbours of different styles and no first run of style 0.
std::string styles_of(const EditText& text) {
    const std::vector<StyleRuns::Run>& runs = text.styles().runs();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns a string.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_LT(runs[i].start, text.length()) << "run " << i;
        if (i == 0) {
            EXPECT_NE(runs[i].style, TS_DEFAULT);
        } else {
            EXPECT_GT(runs[i].start, runs[i - 1].start) << "run " << i;
            EXPECT_NE(runs[i].style, runs[i - 1].style) << "run " << i;
        }
    }
    std::string letters;
    for (std::size_t at = 0; at < text.length(); ++at) {
        letters += letter(text.styles().style_at(at));
    }
    return letters;
}

// Styles bytes [start, end) with one style.
void paint(EditText& text, std::size_t start, std::size_t end, WORD style) {
    // Run offsets count from the start of the range, not of the text, so offset 0 covers the range
    // from its first byte.
    const EditStyleRun run{0, style};
    text.set_styles(start, end, &run, 1);
}

struct Pane : EditText {
    // A limit of 0 means the largest one, so no append is refused for length.
    Pane() : EditText(true) { set_limit(0); }
    void append(std::string_view bytes, WORD style = TS_DEFAULT) {
        // The old length is taken before the insert, because afterwards it is what marks where the
        // new bytes begin. Plain text needs no painting, since inserted bytes start out with style
        // 0.
        const std::size_t at = length();
        set_selection(static_cast<long>(at), static_cast<long>(at));
        replace_selection(bytes);
        if (style != TS_DEFAULT) {
            paint(*this, at, length(), style);
        }
    }
    // Equal ends make this a pure insert, and empty bytes make it a pure removal.
    void replace(long start, long end, std::string_view bytes) {
        set_selection(start, end);
        replace_selection(bytes);
    }
};

TEST(StyleRuns, AppendsKeepTheirStylesAndTrimsAtTheTopTakeTheirRunsAlong) {
    Pane pane;
    pane.append("one\r\n");
    pane.append("two\r\n", RED);
    pane.append("three\r\n", GREEN);
    pane.append("four\r\n");
    EXPECT_EQ(styles_of(pane), ".....rrrrrggggggg......");
    pane.replace(0, 5, "");  // the top line goes
    EXPECT_EQ(pane.text(), "two\r\nthree\r\nfour\r\n");
    EXPECT_EQ(styles_of(pane), "rrrrrggggggg......");
    // The first 7 bytes are the 5 red ones and 2 of the 7 green ones, so the green run is cut to 5
    // bytes and moves to offset 0.
    pane.replace(0, 7, "");  // into the middle of a run
    EXPECT_EQ(styles_of(pane), "ggggg......");
    // 5 green and 6 plain bytes are left, so 11 empties the text and the run list with it.
    pane.replace(0, 11, "");
    EXPECT_EQ(styles_of(pane), "");
    EXPECT_TRUE(pane.styles().empty());
    pane.append("plain again");
    EXPECT_EQ(styles_of(pane), "...........");
}

TEST(StyleRuns, EditsInTheMiddleInsertPlainTextAndKeepWhatIsAround) {
    // Each case starts from red bytes 0 to 4 and green bytes 5 to 8. Inserted bytes take neither
    // neighbour's style: replacing 2..7 with "xyz" keeps 2 red, adds 3 plain and keeps 2 green,
    // while an empty insert at 5 must leave both runs whole.
    struct Case {
        long start;
        long end;
        const char* bytes;
        const char* styles;
    } cases[] = {
        {3, 3, "xx", "rrr..rrgggg"},    // into a run
        {5, 5, "xx", "rrrrr..gggg"},    // at a run's start
        {2, 7, "", "rrgg"},             // across a boundary
        {2, 7, "xyz", "rr...gg"},       // replaced across it
        {0, 5, "", "gggg"},             // a whole run
        {5, 9, "", "rrrrr"},            // the last run
        {4, 6, "", "rrrrggg"},          // one byte of each side
        {0, 9, "new", "..."},           // everything
        {9, 9, "end", "rrrrrgggg..."},  // at the end
        {0, 0, "top", "...rrrrrgggg"},  // at the start
        {5, 5, "", "rrrrrgggg"},        // nothing
    };
    for (const Case& c : cases) {
        Pane pane;
        pane.append("aaaaa", RED);
        pane.append("bbbb", GREEN);
        pane.replace(c.start, c.end, c.bytes);
        EXPECT_EQ(styles_of(pane), c.styles) << c.start << ".." << c.end << " " << c.bytes;
    }
}

TEST(StyleRuns, RangesTakeTheRunsGivenWithinThemOnly) {
    Pane pane;
    pane.append("0123456789");
    // Applied at 1..8, offset 2 makes byte 3 red. Offset 4 turns green, but the later red with the
    // same offset wins and joins the red before it. Offset 3 comes after a 4 and is dropped, and
    // offset 9 would be byte 10, beyond the range.
    const EditStyleRun runs[] = {{2, RED}, {4, GREEN}, {3, BLUE_ON_WHITE}, {4, RED}, {9, GREEN}};
    pane.set_styles(1, 8, runs, 5);  // out of order and past the range: left out
    EXPECT_EQ(styles_of(pane), "...rrrrr..");
    // Offset 4 from byte 6 is byte 10, the end of the text. Bytes 6 to 9 still lose their red,
    // because a range is cleared wherever no run covers it.
    pane.set_styles(6, 100, runs + 1, 1);  // cut to the text: the run falls outside
    EXPECT_EQ(styles_of(pane), "...rrr....");
    pane.set_styles(4, 5, nullptr, 0);  // no runs: style 0
    EXPECT_EQ(styles_of(pane), "...r.r....");
    paint(pane, 0, 10, BLUE_ON_WHITE);
    EXPECT_EQ(styles_of(pane), "bbbbbbbbbb");
    paint(pane, 2, 2, RED);  // an empty range
    paint(pane, 12, 20, RED);
    EXPECT_EQ(styles_of(pane), "bbbbbbbbbb");
    EXPECT_TRUE(pane.set_text("fresh"));
    EXPECT_EQ(styles_of(pane), ".....");
    EXPECT_TRUE(pane.styles().empty());
}

// Edits and styles at random, checked byte for byte against a style kept for every byte.
TEST(StyleRuns, FollowEveryEditAsAStylePerByteWould) {
    // The fixed seed makes every run take the same steps, so a failing step number can be
    // reproduced.
    std::mt19937 random(18);
    const WORD palette[] = {TS_DEFAULT, RED, GREEN, BLUE_ON_WHITE};
    Pane pane;
    std::vector<WORD> model;
    for (int step = 0; step < 3000; ++step) {
        const std::size_t length = model.size();
        const std::size_t a = random() % (length + 1);
        // Keeps a <= b <= length, with both ends and empty ranges possible.
        const std::size_t b = a + random() % (length - a + 1);
        switch (random() % 3) {
            case 0: {
                const std::string bytes(random() % 6, 'x');
                pane.replace(static_cast<long>(a), static_cast<long>(b), bytes);
                model.erase(model.begin() + static_cast<long>(a),
                            model.begin() + static_cast<long>(b));
                model.insert(model.begin() + static_cast<long>(a), bytes.size(), TS_DEFAULT);
                break;
            }
            case 1: {
                EditStyleRun runs[3];
                const std::size_t count = random() % 4;
                WORD offset = 0;
                for (std::size_t i = 0; i < count; ++i) {
                    // Steps of 0 to 2 keep the offsets in order but let them repeat, and they may
                    // pass the end of a short range.
                    offset = static_cast<WORD>(offset + random() % 3);
                    runs[i] = {offset, palette[random() % 4]};
                }
                pane.set_styles(a, b, runs, count);
                for (std::size_t at = a; at < b; ++at) {
                    WORD style = TS_DEFAULT;
                    // The last run at or before the byte decides its style, so of two equal
                    // offsets the later wins. A byte before the first run, or any byte when count
                    // is 0, gets style 0.
                    for (std::size_t i = 0; i < count && a + runs[i].offset <= at; ++i) {
                        style = runs[i].style;
                    }
                    model[at] = style;
                }
                break;
            }
            default:
                pane.append("yy");
                model.insert(model.end(), 2, TS_DEFAULT);
                break;
        }
        // Lengths are compared first, and ASSERT stops at the first difference, before later steps
        // build on a state that has already diverged.
        ASSERT_EQ(pane.length(), model.size());
        std::string expected;
        for (WORD style : model) {
            expected += letter(style);
        }
        ASSERT_EQ(styles_of(pane), expected) << "step " << step;
    }
}

}  // namespace
}  // namespace zirt::platform::user
