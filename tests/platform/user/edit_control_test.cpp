/*
 * Checks the EDIT control through its messages, the keyboard, the mouse, the clipboard and the
 * cells it draws. The fixture's parent window records the notification codes of WM_COMMAND in a
 * shared vector, and tests create edits on that parent, change them by message or through
 * TestUser, then compare text, selection, line numbers or screen rows. Many expected values are
 * plain arithmetic on positions counted from 0, with a CR LF pair as two characters. The 16-bit
 * messages pack two positions into one lParam, while the extension messages pass 32-bit values or
 * structures.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/global_memory.h"
#include "platform/kernel/instances.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/test_seams.h"
#include "platform/user/windows.h"
#include "support/test_user.h"
#include "window_test_support.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_CTRL;
using zirt::display::MOD_SHIFT;

// The border takes one cell on each side and the scroll thumb is drawn on the right edge, so a
// pane of 20 by 5 cells shows 18 columns and 3 rows of text.
constexpr DWORD PANE_STYLE =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;

std::vector<WORD> notifications;

// Only the notification code, the high word of lParam, is kept, since the tests care about which
// notifications came and in what order. Returning false lets the message go on to its usual
// handling.
bool record_notifications(HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
    if (message == WM_COMMAND) {
        notifications.push_back(HIWORD(lParam));
    }
    return false;
}

class EditControl : public ::testing::Test {
  protected:
    void SetUp() override {
        notifications.clear();
        register_recorder_class();
        set_next_recorder_hook(record_notifications);
        top = make_recorder("Session", WS_POPUP | WS_VISIBLE, 0, 0, 40 * 9, 12 * 16);
    }
    void TearDown() override {
        // An edit created with this block as its instance takes its capacity from it, so the
        // windows must go before the block is freed. Tests that leave heap at 0 skip both steps.
        if (heap != 0) {
            DestroyWindow(top);
            GlobalFree(heap);
        }
    }
    // Cells: (column, row) of the top-left corner and size, all in cells.
    HWND make(DWORD style, int column, int row, int columns, int rows, const char* text = "",
              HINSTANCE instance = zirt::platform::program_instance()) {
        return CreateWindow("EDIT", text, style, column * 9, row * 16, columns * 9, rows * 16, top,
                            static_cast<HMENU>(220), instance, nullptr);
    }
    std::string text_of(HWND edit) {
        // The extra character makes room for the terminating NUL that GetWindowText writes. Its
        // return value leaves that NUL out, so the resize cuts the string back to the text alone.
        std::string text(static_cast<size_t>(GetWindowTextLength(edit)) + 1, '\0');
        text.resize(
            static_cast<size_t>(GetWindowText(edit, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    // The output pane's append: caret to the end, then replace the empty selection.
    static void append(HWND edit, const std::string& text) {
        // Both ends are clamped to the text, so for a length of 5 the range 5 to 6 becomes the
        // empty selection 5 to 5 and the replacement only inserts. The casts to WORD limit this
        // helper to texts shorter than 64 KB.
        int n = GetWindowTextLength(edit);
        SendMessage(edit, EM_SETSEL, 1, MAKELPARAM(static_cast<WORD>(n), static_cast<WORD>(n + 1)));
        SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    TestUser user{{40, 12}};
    HWND top = 0;
    HGLOBAL heap = 0;
};

TEST_F(EditControl, CapacityComesFromItsMemoryBlockOrTheDefaultLimit) {
    // The block's size is the limit here: 64000 characters fit in 64768, but 64000 + 1000 = 65000
    // do not. An insertion that is too long is refused whole, not cut to fit.
    heap = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 64768);
    HWND pane = make(PANE_STYLE, 0, 0, 40, 8, "", heap);
    std::string big(64000, 'x');
    SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(big.c_str()));
    EXPECT_EQ(GetWindowTextLength(pane), 64000);
    std::string more(1000, 'y');  // would pass 64768: nothing is inserted
    notifications.clear();
    SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(more.c_str()));
    EXPECT_EQ(GetWindowTextLength(pane), 64000);
    // The vector was emptied after the first insertion, so this equality also shows that the
    // refused one sent no EN_CHANGE.
    EXPECT_EQ(notifications, std::vector<WORD>{EN_MAXTEXT});

    // With the program's own instance the default limit of 30000 applies. The first "!" would make
    // 30001 and is refused; raising the limit by one lets the same insertion through.
    HWND plain = make(WS_CHILD | ES_MULTILINE, 0, 8, 40, 2);
    std::string fits(30000, 'z');
    SendMessage(plain, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(fits.c_str()));
    SendMessage(plain, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("!"));
    EXPECT_EQ(GetWindowTextLength(plain), 30000);
    SendMessage(plain, EM_LIMITTEXT, 30001, 0);
    SendMessage(plain, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("!"));
    EXPECT_EQ(GetWindowTextLength(plain), 30001);
}

TEST_F(EditControl, TrimmingByWholeLinesAsTheReceivePathDoesIt) {
    HWND pane = make(PANE_STYLE, 0, 0, 40, 8);
    SendMessage(pane, EM_LIMITTEXT, 0, 0);
    std::string line(78, 'a');
    line += "\r\n";
    // Each line is 80 characters, so the length first passes 20000 at 20080, after 251 lines. The
    // trim then removes 10000 characters, or 125 lines, and 300 - 125 = 175 lines remain: 14000
    // characters.
    for (int i = 0; i < 300; ++i) {
        int n = GetWindowTextLength(pane);
        if (n > 20000) {
            LRESULT lineNumber = SendMessage(pane, EM_LINEFROMCHAR, 10000, 0);
            LRESULT index = SendMessage(pane, EM_LINEINDEX, static_cast<WPARAM>(lineNumber), 0);
            SendMessage(pane, EM_SETSEL, 1, MAKELPARAM(0, static_cast<WORD>(index)));
            SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
        }
        append(pane, line);
    }
    int n = GetWindowTextLength(pane);
    EXPECT_LE(n, 20000 + 80);
    EXPECT_GT(n, 10000);
    EXPECT_EQ(n % 80, 0);  // only whole lines went
    // The extra line is the empty one after the last CR LF. A line of 78 letters is wider than the
    // 40-column pane, yet it still counts as one.
    EXPECT_EQ(SendMessage(pane, EM_GETLINECOUNT, 0, 0), n / 80 + 1);
    LRESULT selection = SendMessage(pane, EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(selection), n);
    EXPECT_EQ(HIWORD(selection), n);
}

// Past 64 KB the 16-bit messages cannot address the text; the extensions take 32-bit values.
TEST_F(EditControl, ExtensionMessagesAddressTextPast64Kilobytes) {
    HWND pane = make(PANE_STYLE, 0, 0, 40, 8);
    std::string line(78, 'a');
    line += "\r\n";
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += line;
    }
    SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    EXPECT_EQ(GetWindowTextLength(pane), 0);  // refused whole: the default limit still holds
    SendMessage(pane, EM_EXLIMITTEXT, 0, 200000);
    SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_EQ(GetWindowTextLength(pane), 160000);
    // One character too many: 160000 + 40001 = 200001. The temporary string lives until the end of
    // the full expression, so its pointer stays valid for the whole SendMessage call.
    SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(std::string(40001, 'x').c_str()));
    EXPECT_EQ(GetWindowTextLength(pane), 160000);  // would pass 200000

    EXPECT_EQ(SendMessage(pane, EM_EXLINEFROMCHAR, 0, 100000), 1250);
    EXPECT_EQ(SendMessage(pane, EM_EXLINEINDEX, 0, 1250), 100000);
    EXPECT_EQ(SendMessage(pane, EM_EXLINEINDEX, 0, 1999), 159920);
    EXPECT_EQ(SendMessage(pane, EM_EXLINEINDEX, 0, 2001), -1);
    EXPECT_EQ(SendMessage(pane, EM_EXLINEFROMCHAR, 0, -1), 2000);  // the caret's, at the end

    EditRange range{100000, 100078};
    SendMessage(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    EditRange got{};
    SendMessage(pane, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.start, 100000);
    EXPECT_EQ(got.end, 100078);
    // The view follows the caret: the selected line is on the screen.
    LRESULT first = SendMessage(pane, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_LE(first, 1250);
    EXPECT_GT(first + 8, 1250);
    // An end of -1 stands for the end of the text, which EM_EXGETSEL then reports as the real
    // position, 160000.
    range = {150000, -1};
    SendMessage(pane, EM_EXSETSEL, 1, reinterpret_cast<LPARAM>(&range));
    SendMessage(pane, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.start, 150000);
    EXPECT_EQ(got.end, 160000);
    EXPECT_EQ(SendMessage(pane, EM_GETFIRSTVISIBLELINE, 0, 0), first);  // wParam 1: view stays

    // The top lines go as the receive path trims them, at 32-bit positions.
    range = {0, 80000};
    SendMessage(pane, EM_EXSETSEL, 1, reinterpret_cast<LPARAM>(&range));
    SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
    // Removing 80000 characters takes exactly 1000 of the 2000 lines, which leaves 1000 lines and
    // the empty one at the end.
    EXPECT_EQ(GetWindowTextLength(pane), 80000);
    EXPECT_EQ(SendMessage(pane, EM_GETLINECOUNT, 0, 0), 1001);
}

TEST_F(EditControl, TextRangesAndFindingTextByPosition) {
    HWND pane = make(PANE_STYLE, 0, 0, 40, 8);
    // A limit of 0 lifts the default of 30000, which this text of 70024 characters would otherwise
    // exceed.
    SendMessage(pane, EM_EXLIMITTEXT, 0, 0);
    // The words start at 70000 (Orc), 70004 (orc), 70008 (ORC) and 70021 (orc), and the text ends
    // at 70024. The searches below rely on these positions.
    std::string text = std::string(70000, '.') + "Orc orc ORC" + std::string(10, '.') + "orc";
    SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_EQ(GetWindowTextLength(pane), static_cast<int>(text.size()));

    char buffer[32] = {};
    EditTextRange range{70000, 70011, buffer};
    EXPECT_EQ(SendMessage(pane, EM_EXGETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 11);
    EXPECT_STREQ(buffer, "Orc orc ORC");
    range = {70021, 99999, buffer};  // cut to the text
    EXPECT_EQ(SendMessage(pane, EM_EXGETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 3);
    EXPECT_STREQ(buffer, "orc");
    // A range whose end lies before its start yields no characters, but the buffer must still be
    // terminated, or it would keep the "orc" of the previous call.
    range = {5, 2, buffer};
    EXPECT_EQ(SendMessage(pane, EM_EXGETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_STREQ(buffer, "");

    const std::string tooLong(80000, 'x');
    // A search down may match at the starting position itself. A search up takes the nearest match
    // that starts before it, so going up from 70004 finds 70000, and going up from 70000 finds
    // nothing.
    struct Case {
        const char* what;
        LONG from;
        const char* wanted;
        WPARAM flags;
        LRESULT found;
    } cases[] = {
        {"down, any case, from the start", 0, "orc", EDIT_FIND_DOWN, 70000},
        {"down, matching case", 0, "orc", EDIT_FIND_DOWN | EDIT_FIND_MATCHCASE, 70004},
        {"down, at the position itself", 70004, "ORC", EDIT_FIND_DOWN, 70004},
        {"down, past the last", 70022, "orc", EDIT_FIND_DOWN, -1},
        {"up from the end, any case", 70024, "ORC", 0, 70021},
        {"up, matching case", 70024, "ORC", EDIT_FIND_MATCHCASE, 70008},
        {"up, only before the position", 70004, "orc", 0, 70000},
        {"up from the first", 70000, "orc", 0, -1},
        {"missing", 0, "troll", EDIT_FIND_DOWN, -1},
        {"empty", 0, "", EDIT_FIND_DOWN, -1},
        {"longer than the text", 0, tooLong.c_str(), EDIT_FIND_DOWN, -1},
    };
    for (const Case& c : cases) {
        EditFindText find{c.from, c.wanted};
        EXPECT_EQ(SendMessage(pane, EM_EXFINDTEXT, c.flags, reinterpret_cast<LPARAM>(&find)),
                  c.found)
            << c.what;
    }
}

TEST_F(EditControl, LineMessagesCountCrLfPairs) {
    HWND pane = make(PANE_STYLE, 0, 0, 40, 8, "one\r\ntwo\nstill two\r\n");
    struct Case {
        UINT message;
        WPARAM wParam;
        LRESULT expected;
    } cases[] = {
        {EM_GETLINECOUNT, 0, 3},  {EM_LINEFROMCHAR, 0, 0},  {EM_LINEFROMCHAR, 5, 1},
        {EM_LINEFROMCHAR, 18, 1}, {EM_LINEFROMCHAR, 20, 2}, {EM_LINEFROMCHAR, 999, 2},
        {EM_LINEINDEX, 1, 5},     {EM_LINEINDEX, 2, 20},    {EM_LINEINDEX, 3, -1},
        {EM_LINELENGTH, 6, 13},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(pane, c.message, c.wParam, 0), c.expected)
            << c.message << "(" << c.wParam << ")";
    }
}

TEST_F(EditControl, SelectionMessagesClampAndMinusOneMeansTheEnd) {
    HWND edit = make(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 20, 3, "hello");
    // In the 16-bit message the end marker -1 is 0xFFFF, which becomes the text length, 5. Below,
    // a reversed pair such as (4, 2) comes back in order, and a pair wholly past the end collapses
    // to (5, 5).
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, 5));
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(4, 2));
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(2, 4));
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(9, 12));
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(5, 5));
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(1, 3));
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("EL"));
    EXPECT_EQ(text_of(edit), "hELlo");
    // The replacement leaves an empty selection just after the inserted text: 1 + 2 = 3.
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(3, 3));
}

TEST_F(EditControl, APersonTypesEditsAndSelectsWithTheKeyboard) {
    HWND edit = make(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 20, 3);
    SetFocus(edit);
    user.type("say helo");
    // Moving left once puts the caret at 7, before the final "o", so the typed "l" completes the
    // word.
    user.press(VK_LEFT, 0, true);
    user.type("l");
    EXPECT_EQ(text_of(edit), "say hello");
    user.press(VK_HOME, 0, true);
    user.press(VK_RIGHT, MOD_SHIFT, true);
    user.press(VK_RIGHT, MOD_SHIFT, true);
    user.press(VK_RIGHT, MOD_SHIFT, true);
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(0, 3));
    // The first letter typed replaces the selected "say", and the rest follow it.
    user.type("tell");
    EXPECT_EQ(text_of(edit), "tell hello");
    user.press(VK_END, 0, true);
    user.press(VK_BACK);
    // Backspace has left "tell hell" with the caret at its end. Ctrl+Left goes back to the start
    // of the last word, position 5, so Delete removes its "h".
    user.press(VK_LEFT, MOD_CTRL, true);
    user.press(VK_DELETE, 0, true);
    EXPECT_EQ(text_of(edit), "tell ell");
    EXPECT_NE(notifications.size(), 0u);
    EXPECT_EQ(notifications.back(), EN_CHANGE);
}

TEST_F(EditControl, ShownOnScreenWithPasswordStarsAndWrappedWords) {
    HWND secret = make(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL, 0, 0, 12,
                       3, "hunter2");
    // The border leaves 10 columns, which "the quick " and "brown fox " fill exactly, so the text
    // breaks at the spaces into three rows.
    HWND wrapped = make(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, 12, 0, 12, 5,
                        "the quick brown fox jumps");
    (void)secret;
    (void)wrapped;
    EXPECT_EQ(user.screen_row(0), "┌──────────┐┌──────────┐                ");
    EXPECT_EQ(user.screen_row(1), "│*******   ││the quick │                ");
    EXPECT_EQ(user.screen_row(2), "└──────────┘│brown fox │                ");
    EXPECT_EQ(user.screen_row(3), "            │jumps     │                ");
    EXPECT_EQ(user.screen_row(4), "            └──────────┘                ");
}

// The view follows the client area however it changes: by a move that sends WM_SIZE, and by a
// frame taken away, which sends none.
TEST_F(EditControl, TheViewFollowsTheClientAreaWhenTheFrameGoes) {
    HWND wrapped = make(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, 0, 0, 12, 4);
    append(wrapped, "the quick brown");
    EXPECT_EQ(user.screen_row(1), "│the quick │" + std::string(28, ' '));
    // The inner width grows from 10 to 14, still one short of the 15 characters of "the quick
    // brown", so "brown" stays on the second row and "fox" joins it.
    MoveWindow(wrapped, 0, 0, 16 * 9, 4 * 16, TRUE);
    append(wrapped, " fox");
    EXPECT_EQ(user.screen_row(1), "│the quick     │" + std::string(24, ' '));
    EXPECT_EQ(user.screen_row(2), "│brown fox     │" + std::string(24, ' '));
    // Without the border all 16 columns hold text: "the quick brown" now fits on one row, and the
    // text begins at row 0 and column 0.
    SetWindowLong(wrapped, GWL_STYLE, WS_CHILD | WS_VISIBLE | ES_MULTILINE);
    append(wrapped, " jumps");
    EXPECT_EQ(user.screen_row(0), "the quick brown" + std::string(25, ' '));
    EXPECT_EQ(user.screen_row(1), "fox jumps" + std::string(31, ' '));
}

// EM_SETPASSWORDCHAR masks a control's text at run time, keeps it from the clipboard meanwhile,
// and shows it again with 0; the text itself never changes.
TEST_F(EditControl, APasswordCharacterMasksTheTextUntilItIsTakenAway) {
    HWND pane = make(PANE_STYLE, 0, 0, 20, 3, "open sesame");
    SendMessage(pane, EM_SETPASSWORDCHAR, '*', 0);
    EXPECT_EQ(user.screen_row(1), "│***********       │" + std::string(20, ' '));
    EXPECT_TRUE(GetWindowLong(pane, GWL_STYLE) & ES_PASSWORD);
    // This second control puts a known text on the clipboard first. If the masked pane's WM_COPY
    // got through, the paste below would give "open" instead of "before".
    HWND other = make(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 4, 20, 1, "before");
    SendMessage(other, EM_SETSEL, 0, MAKELPARAM(0, 6));
    SendMessage(other, WM_COPY, 0, 0);
    SendMessage(pane, EM_SETSEL, 0, MAKELPARAM(0, 4));
    SendMessage(pane, WM_COPY, 0, 0);
    SetWindowText(other, "");
    SendMessage(other, WM_PASTE, 0, 0);
    EXPECT_EQ(text_of(other), "before");
    SendMessage(pane, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(user.screen_row(1), "│open sesame       │" + std::string(20, ' '));
    EXPECT_FALSE(GetWindowLong(pane, GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(text_of(pane), "open sesame");
}

TEST_F(EditControl, AppendedTextKeepsTheLastLinesInView) {
    HWND pane = make(PANE_STYLE, 0, 0, 20, 5);
    // Ten lines and the empty row after them make 11 rows, of which the pane shows the last 3.
    // Each append must scroll by itself, because nothing else here moves the view.
    for (int i = 1; i <= 10; ++i) {
        append(pane, "line " + std::to_string(i) + "\r\n");
    }
    // The caret sits on the empty row after the last line end; the thumb on the right edge is at
    // the bottom of its track.
    std::string blank(20, ' ');
    EXPECT_EQ(user.screen_row(1), "│line 9            │" + blank);
    EXPECT_EQ(user.screen_row(2), "│line 10           │" + blank);
    EXPECT_EQ(user.screen_row(3), "│                  █" + blank);
    const zirt::display::CellGrid& grid = zirt::platform::draw_screen_now();
    EXPECT_NE(GetFocus(), pane);
    // A cursor row of -1 means that no caret is drawn. Once the pane has the focus, the caret
    // appears at its first text column on the empty last row.
    EXPECT_EQ(grid.cursor_row(), -1);  // the caret shows only in the focused control
    SetFocus(pane);
    const zirt::display::CellGrid& focused = zirt::platform::draw_screen_now();
    EXPECT_EQ(focused.cursor_column(), 1);
    EXPECT_EQ(focused.cursor_row(), 3);
}

TEST_F(EditControl, CopyAndPasteThroughTheClipboardAndFromTheTerminal) {
    HWND from = make(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 20, 1, "copy me");
    HWND to = make(WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 2, 20, 3);
    SendMessage(from, EM_SETSEL, 0, MAKELPARAM(5, 7));
    SendMessage(from, WM_COPY, 0, 0);
    SendMessage(to, WM_PASTE, 0, 0);
    EXPECT_EQ(text_of(to), "me");
    SetFocus(to);
    user.paste("two\r\nlines");
    EXPECT_EQ(text_of(to), "metwo\r\nlines");
    // The selection of "me" made before the copy is still in place, so the pasted text replaces it
    // instead of being added at the end.
    SetFocus(from);
    user.paste("one\r\ntwo");  // a single-line control keeps the first line
    EXPECT_EQ(text_of(from), "copy one");
}

TEST_F(EditControl, ClickingPutsTheFocusAndTheCaretUnderThePointer) {
    HWND edit = make(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 20, 3, "abcdef");
    // The border takes column 0, so cell 4 is over the character at index 3. The drag below runs
    // from cell 2 to cell 5, which selects 1 to 4.
    user.click_cell(1 + 3, 1);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(3, 3));
    user.drag_cells(1 + 1, 1, 1 + 4, 1);
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(1, 4));
}

TEST_F(EditControl, WheelScrollsAndDoubleClickSelectsAWord) {
    HWND pane = make(PANE_STYLE, 0, 0, 20, 5);
    for (int i = 1; i <= 10; ++i) {
        append(pane, "line " + std::to_string(i) + "\r\n");
    }
    // There are 11 rows with the empty one and 3 are visible, so the lowest position of the view
    // is 11 - 3 = 8. One wheel step moves it 3 lines, to 5.
    EXPECT_EQ(SendMessage(pane, EM_GETFIRSTVISIBLELINE, 0, 0), 8);
    user.wheel(5, 2, true);
    EXPECT_EQ(SendMessage(pane, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    EXPECT_EQ(user.screen_row(1).substr(0, 9), "│line 6");
    user.wheel(5, 2, false);
    EXPECT_EQ(SendMessage(pane, EM_GETFIRSTVISIBLELINE, 0, 0), 8);

    HWND words = make(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 6, 30, 1, "say hello there");
    user.click_cell(6, 6);
    user.click_cell(6, 6);  // within the double-click time of the test clock
    EXPECT_EQ(GetFocus(), words);
    // The click is on index 6, inside "hello" at 4 to 8. The double click also takes the space
    // after the word, so the selection ends at 10.
    EXPECT_EQ(SendMessage(words, EM_GETSEL, 0, 0), MAKELONG(4, 10));
}

// The output pane's colours: runs set for appended text, shown in the cells, following the text
// when the top goes, and never in what is copied.
TEST_F(EditControl, StyleRunsShowInTheCellsAndFollowTheText) {
    using zirt::display::Color;
    using zirt::display::Style;
    HWND pane = make(PANE_STYLE, 0, 0, 30, 6);
    append(pane, "first line\r\nYou are hungry\r\n");
    const WORD red = text_foreground(TEXT_RED) | TS_BOLD;
    const WORD onBlue = text_background(TEXT_BLUE) | text_foreground(TEXT_WHITE) | TS_UNDERLINE;
    // Run offsets count from the start of the request, 12, so they fall at 16, 20 and 26. Each run
    // lasts until the next one begins, and the text before the first keeps the default style.
    const EditStyleRun runs[] = {{4, onBlue}, {8, red}, {14, TS_DEFAULT}};
    const EditStyleRuns request{12, 12 + 16, runs, 3};
    SendMessage(pane, EM_SETSTYLERUNS, 0, reinterpret_cast<LPARAM>(&request));
    append(pane, "ok");
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 15), 0);       // "You "
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 16), onBlue);  // "are "
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 20), red);     // "hungry"
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 26), 0);       // its line end
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 28), 0);       // "ok", appended after
    // A position outside the text, whether negative or past the end, reports the default style 0.
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, -1), 0);
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 1000), 0);

    const zirt::display::CellGrid& grid = zirt::platform::draw_screen_now();
    ASSERT_EQ(user.screen_row(2).substr(0, 18), "│You are hungry ");
    const Style plain{};
    const Style blue{Color::White, Color::Blue, zirt::display::ATTR_UNDERLINE};
    const Style bold{Color::Red, Color::Default, zirt::display::ATTR_BOLD};
    EXPECT_EQ(grid.at(1, 1).style, plain);  // "first line"
    EXPECT_EQ(grid.at(4, 2).style, plain);  // "You "
    // The line starts at position 12 and column 1, so position 16 is cell 5. The blue run covers
    // cells 5 to 8, including the space after "are", and the red one covers cells 9 to 14.
    EXPECT_EQ(grid.at(5, 2).style, blue);
    EXPECT_EQ(grid.at(8, 2).style, blue);
    for (int column = 9; column < 15; ++column) {
        EXPECT_EQ(grid.at(column, 2).style, bold) << column;
    }
    EXPECT_EQ(grid.at(15, 2).style, plain);  // past the text: the pane's own
    EXPECT_EQ(grid.at(1, 3).style, plain);   // "ok"

    // A selection shows as ever over coloured text, and a copy is the text alone.
    SendMessage(pane, EM_SETSEL, 0, MAKELPARAM(16, 22));
    SetFocus(pane);
    const zirt::display::CellGrid& selected = zirt::platform::draw_screen_now();
    Style reverse{};
    reverse.attributes = zirt::display::ATTR_REVERSE;
    EXPECT_EQ(selected.at(5, 2).style, reverse);
    EXPECT_EQ(selected.at(10, 2).style, reverse);
    EXPECT_EQ(selected.at(11, 2).style, bold);
    SendMessage(pane, WM_COPY, 0, 0);
    EXPECT_EQ(user.backend().clipboard_text().value_or(""), "are hu");

    // The top line goes as the receive path trims: the runs move with the text.
    SendMessage(pane, EM_SETSEL, 1, MAKELPARAM(0, 12));
    SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
    EXPECT_EQ(text_of(pane), "You are hungry\r\nok");
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 3), 0);
    // Deleting 12 characters moves every run down by 12: 16 becomes 4, 20 becomes 8 and 26 becomes
    // 14.
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 4), onBlue);
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 8), red);
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 14), 0);
    EXPECT_EQ(user.screen_row(1).substr(0, 18), "│You are hungry ");
    EXPECT_EQ(zirt::platform::draw_screen_now().at(9, 1).style, bold);
    // Requests that name no runs style nothing.
    SendMessage(pane, EM_SETSTYLERUNS, 0, 0);
    // The count says 2 but the pointer is null. Such a request must leave the existing runs as
    // they are, as the check on position 4 shows.
    const EditStyleRuns noRuns{0, 5, nullptr, 2};
    SendMessage(pane, EM_SETSTYLERUNS, 0, reinterpret_cast<LPARAM>(&noRuns));
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 4), onBlue);
    // Replacing the whole text drops its runs: position 4 exists in the new text too, but its
    // style is back to 0.
    SetWindowText(pane, "new text");
    EXPECT_EQ(SendMessage(pane, EM_GETSTYLE, 0, 4), 0);
}

}  // namespace
}  // namespace zirt::testing
