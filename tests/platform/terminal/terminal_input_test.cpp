/*
 * Feeds raw terminal bytes to a TerminalInput and compares the events it appends with the events
 * expected. Small builders make the expected events, and both sides are turned into text by
 * describe(), so a mismatch shows as readable text. One table of byte strings is read twice, whole
 * and byte by byte; the later tests drive single readers through what the table cannot show. There
 * the order of calls matters: feed() decides what it can, flush() stands for a short quiet that
 * settles a cut-off sequence, and tick() moves the clock that ends an unfinished paste.
 */
#include "platform/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_printer.h"
#include "platform/user/input.h"

namespace zirt::testing {
namespace {

using display::InputEvent;
using display::InputKind;
using display::MOD_ALT;
using display::MOD_CTRL;
using display::MOD_SHIFT;
using display::MouseAction;
using display::MouseButton;
using terminal::TerminalInput;

// Builds the key event a test expects. Letters and digits carry their capital or digit as the
// virtual key, while punctuation and characters outside ASCII carry VK_PACKET, with the typed
// bytes in the text.
InputEvent key(int virtualKey, std::uint8_t modifiers = 0, std::string text = {},
               bool extended = false) {
    InputEvent event;
    event.kind = InputKind::Key;
    // The key's own field order puts the extended flag before the modifiers, although this helper
    // takes it last. The braces fill fields by position, so a change of their order must be
    // followed here and in the add_key() calls below.
    event.key = {virtualKey, extended, modifiers, std::move(text)};
    return event;
}

// An extended key without text, as the arrows and the Insert, Delete, Home, End and Page keys are
// expected to arrive.
InputEvent gray(int virtualKey, std::uint8_t modifiers = 0) {
    return key(virtualKey, modifiers, {}, true);
}

// Counts from 1, and the virtual keys of the function keys are consecutive: number 12 gives VK_F1
// + 11, which is VK_F12.
InputEvent function_key(int number, std::uint8_t modifiers = 0) {
    return key(VK_F1 + number - 1, modifiers);
}

// Columns and rows count from 0 here but from 1 in the terminal's reports, so the SGR report
// 0;10;5 is expected at 9, 4. In an X10 report each byte is offset by 32: '"' is 34, so column 2,
// expected as 1.
InputEvent mouse(MouseAction action, MouseButton button, int column, int row,
                 std::uint8_t modifiers = 0) {
    InputEvent event;
    event.kind = InputKind::Mouse;
    event.mouse = {action, button, column, row, modifiers};
    return event;
}

// The text is the one after line ends have been turned into CR LF, not always the bytes that were
// sent.
InputEvent paste(std::string text) {
    InputEvent event;
    event.kind = InputKind::Paste;
    event.pasted = std::move(text);
    return event;
}

// Neither flush() nor tick() is called, so only events that the bytes settle by themselves are
// returned. A sequence still undecided at the end would be missing from the result.
std::vector<InputEvent> read_whole(const std::string& bytes) {
    TerminalInput input;
    std::vector<InputEvent> events;
    input.feed(bytes, events);
    return events;
}

// One reader takes all the bytes, so a sequence has to survive in its state from one feed() to the
// next.
std::vector<InputEvent> read_bytewise(const std::string& bytes) {
    TerminalInput input;
    std::vector<InputEvent> events;
    for (const char byte : bytes) {
        // A string of length one also carries a zero byte, which is the whole input of the
        // Ctrl+Space case.
        input.feed(std::string(1, byte), events);
    }
    return events;
}

// One input with the events it must give. The bytes must end in something complete, because the
// readers above never flush; cut-off input belongs in the test with the quiet.
struct Case {
    const char* what;
    // A string with its own length rather than a C string, which would end at the zero byte of
    // Ctrl+Space.
    std::string bytes;
    std::vector<InputEvent> expected;
};

// Modifiers in key sequences are sent as 1 plus Shift 1, Alt 2 and Ctrl 4: the 5 in "1;5C" is
// Ctrl, the 4 in "1;4D" is Shift and Alt. In mouse reports they are added to the button as Shift 4
// and Ctrl 16, so 18 is Ctrl with button 2 (right) and 5 is Shift with button 1 (middle); 32 marks
// a move, and 64 and 65 are the wheel.
const std::vector<Case>& cases() {
    // Built at the first call and shared by both tests that walk the table, so they check the same
    // cases.
    static const std::vector<Case> all = {
        {"letter", "a", {key('A', 0, "a")}},
        {"capital", "Q", {key('Q', MOD_SHIFT, "Q")}},
        {"digit and space", "7 ", {key('7', 0, "7"), key(VK_SPACE, 0, " ")}},
        {"punctuation", "!;", {key(VK_PACKET, 0, "!"), key(VK_PACKET, 0, ";")}},
        {"Enter", "\r", {key(VK_RETURN, 0, "\r")}},
        {"Tab and Shift+Tab", "\t\x1b[Z", {key(VK_TAB, 0, "\t"), key(VK_TAB, MOD_SHIFT, "\t")}},
        {"Backspace as DEL and as BS", "\x7f\x08", {key(VK_BACK, 0, "\b"), key(VK_BACK, 0, "\b")}},
        {"Ctrl+A, Ctrl+S, Ctrl+J",
         "\x01\x13\n",
         {key('A', MOD_CTRL, "\x01"), key('S', MOD_CTRL, "\x13"), key('J', MOD_CTRL, "\n")}},
        {"Ctrl+Space", std::string(1, '\0'), {key(VK_SPACE, MOD_CTRL)}},
        {"Ctrl+]", "\x1d", {key(VK_PACKET, MOD_CTRL, "\x1d")}},
        {"Alt+x", "\x1bx", {key('X', MOD_ALT, "x")}},
        {"Alt+Shift+x", "\x1bX", {key('X', MOD_ALT | MOD_SHIFT, "X")}},
        {"Alt+Ctrl+A", "\x1b\x01", {key('A', MOD_ALT | MOD_CTRL, "\x01")}},
        {"Alt+Up", "\x1b\x1b[A", {gray(VK_UP, MOD_ALT)}},
        {"Escape before Alt+Up and before Alt+x",
         "\x1b\x1b\x1b[A\x1b\x1b\x1bx",
         {key(VK_ESCAPE, 0, "\x1b"), gray(VK_UP, MOD_ALT), key(VK_ESCAPE, 0, "\x1b"),
          key('X', MOD_ALT, "x")}},
        {"Alt+Backspace", "\x1b\x7f", {key(VK_BACK, MOD_ALT, "\b")}},
        {"UTF-8 é", "\xc3\xa9", {key(VK_PACKET, 0, "\xc3\xa9")}},
        {"UTF-8 of four bytes", "\xf0\x9f\x98\x80", {key(VK_PACKET, 0, "\xf0\x9f\x98\x80")}},
        {"Alt+é", "\x1b\xc3\xa9", {key(VK_PACKET, MOD_ALT, "\xc3\xa9")}},
        {"a byte that starts no character", "\xe9z", {key(VK_PACKET, 0, "\xe9"), key('Z', 0, "z")}},
        {"a character broken off",
         "\xe2\x82z",
         {key(VK_PACKET, 0, "\xe2"), key(VK_PACKET, 0, "\x82"), key('Z', 0, "z")}},
        {"arrows",
         "\x1b[A\x1b[B\x1b[C\x1b[D",
         {gray(VK_UP), gray(VK_DOWN), gray(VK_RIGHT), gray(VK_LEFT)}},
        {"arrows in application mode", "\x1bOA\x1bOD", {gray(VK_UP), gray(VK_LEFT)}},
        {"Ctrl+Right and Shift+Alt+Left",
         "\x1b[1;5C\x1b[1;4D",
         {gray(VK_RIGHT, MOD_CTRL), gray(VK_LEFT, MOD_SHIFT | MOD_ALT)}},
        {"Home and End",
         "\x1b[H\x1b[F\x1bOH\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         {gray(VK_HOME), gray(VK_END), gray(VK_HOME), gray(VK_HOME), gray(VK_END), gray(VK_HOME),
          gray(VK_END)}},
        {"Insert, Delete, Page Up, Page Down",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         {gray(VK_INSERT), gray(VK_DELETE), gray(VK_PRIOR), gray(VK_NEXT)}},
        {"Ctrl+Delete and rxvt's Shift+Delete",
         "\x1b[3;5~\x1b[3$",
         {gray(VK_DELETE, MOD_CTRL), gray(VK_DELETE, MOD_SHIFT)}},
        {"F1 in its three forms",
         "\x1bOP\x1b[11~\x1b[[A",
         {function_key(1), function_key(1), function_key(1)}},
        {"F4, F5, F6, F10, F11, F12",
         "\x1bOS\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
         {function_key(4), function_key(5), function_key(6), function_key(10), function_key(11),
          function_key(12)}},
        {"Shift+F1 and Shift+F4",
         "\x1b[1;2P\x1b[1;2S",
         {function_key(1, MOD_SHIFT), function_key(4, MOD_SHIFT)}},
        {"Shift+F5 and Shift+F12",
         "\x1b[15;2~\x1b[24;2~",
         {function_key(5, MOD_SHIFT), function_key(12, MOD_SHIFT)}},
        {"Ctrl+F3", "\x1b[1;5R", {function_key(3, MOD_CTRL)}},
        {"keypad Enter", "\x1bOM", {key(VK_RETURN, 0, "\r", true)}},
        {"keypad digits and plus",
         "\x1bOp\x1bOy\x1bOk",
         {key(VK_NUMPAD0, 0, "0"), key(VK_NUMPAD0 + 9, 0, "9"), key(VK_ADD, 0, "+")}},
        {"keypad middle key", "\x1b[E\x1bOE", {key(VK_CLEAR), key(VK_CLEAR)}},
        {"a paste holding an escape sequence and line ends",
         "\x1b[200~look\x1b[A\r\n\x1b[201~",
         {paste("look\x1b[A\r\n")}},
        {"a paste and a key after it", "\x1b[200~x\x1b[201~y", {paste("x"), key('Y', 0, "y")}},
        {"an empty paste", "\x1b[200~\x1b[201~", {paste("")}},
        {"a paste holding the start of its end mark",
         "\x1b[200~a\x1b[201b\x1b[200~\x1b[201~",
         {paste("a\x1b[201b\x1b[200~")}},
        {"line ends in a paste become CR LF",
         "\x1b[200~a\rb\nc\r\nd\n\r\r\x1b[201~",
         {paste("a\r\nb\r\nc\r\nd\r\n\r\n\r\n")}},
        {"a paste of bytes that are no UTF-8",
         "\x1b[200~\xe9\xff\x01\x1b[201~",
         {paste("\xe9\xff\x01")}},
        {"SGR press and release",
         "\x1b[<0;10;5M\x1b[<0;10;5m",
         {mouse(MouseAction::Press, MouseButton::Left, 9, 4),
          mouse(MouseAction::Release, MouseButton::Left, 9, 4)}},
        {"SGR right and middle press with modifiers",
         "\x1b[<18;1;1M\x1b[<5;2;2M",
         {mouse(MouseAction::Press, MouseButton::Right, 0, 0, MOD_CTRL),
          mouse(MouseAction::Press, MouseButton::Middle, 1, 1, MOD_SHIFT)}},
        {"SGR drag", "\x1b[<32;3;4M", {mouse(MouseAction::Move, MouseButton::Left, 2, 3)}},
        {"SGR wheel",
         "\x1b[<64;7;8M\x1b[<65;7;8M",
         {mouse(MouseAction::WheelUp, MouseButton::None, 6, 7),
          mouse(MouseAction::WheelDown, MouseButton::None, 6, 7)}},
        {"SGR far out",
         "\x1b[<0;300;120M",
         {mouse(MouseAction::Press, MouseButton::Left, 299, 119)}},
        {"X10 press and release",
         "\x1b[M !!\x1b[M#\"$",
         {mouse(MouseAction::Press, MouseButton::Left, 0, 0),
          mouse(MouseAction::Release, MouseButton::None, 1, 3)}},
        {"unknown sequences and reports are dropped",
         "\x1b[99~\x1b[?1;2c\x1b[>0;1c\x1bOXz",
         {key('Z', 0, "z")}},
        {"a sequence cut short by a control byte", "\x1b[1;\x01", {key('A', MOD_CTRL, "\x01")}},
    };
    return all;
}

TEST(TerminalInput, ReadsKeysMouseAndPastes) {
    for (const Case& c : cases()) {
        EXPECT_EQ(describe(read_whole(c.bytes)), describe(c.expected)) << c.what;
    }
}

// The terminal may hand over its bytes in any pieces: one byte at a time must read the same.
TEST(TerminalInput, ReadsTheSameWhateverThePieces) {
    for (const Case& c : cases()) {
        EXPECT_EQ(describe(read_bytewise(c.bytes)), describe(c.expected)) << c.what;
    }
}

// Some beginnings are also keys by themselves: ESC O could go on to F1 (ESC O P) or be
// Alt+Shift+O. Only silence can tell, so the reader must hold them back until flush().
TEST(TerminalInput, WhatIsCutOffWaitsForQuietThenCountsAsItStands) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<InputEvent> afterQuiet;
    } cut[] = {
        {"a lone ESC is Escape", "\x1b", {key(VK_ESCAPE, 0, "\x1b")}},
        {"ESC ESC is Alt+Escape", "\x1b\x1b", {key(VK_ESCAPE, MOD_ALT, "\x1b")}},
        {"ESC [ is Alt+[", "\x1b[", {key(VK_PACKET, MOD_ALT, "[")}},
        {"ESC O is Alt+Shift+O", "\x1bO", {key('O', MOD_ALT | MOD_SHIFT, "O")}},
        {"a longer sequence cut short types nothing", "\x1b[15;", {}},
        {"a character cut short is its bytes",
         "\xe2\x82",
         {key(VK_PACKET, 0, "\xe2"), key(VK_PACKET, 0, "\x82")}},
    };
    for (const auto& c : cut) {
        TerminalInput input;
        std::vector<InputEvent> events;
        input.feed(c.bytes, events);
        // Nothing may come out early, since an event once given cannot be taken back when the rest
        // of the sequence arrives.
        EXPECT_EQ(describe(events), "") << c.what;
        EXPECT_TRUE(input.waiting()) << c.what;
        input.flush(events);
        EXPECT_EQ(describe(events), describe(c.afterQuiet)) << c.what;
        // After the quiet nothing may be left over, or the next key would be joined to the old
        // bytes.
        EXPECT_FALSE(input.waiting()) << c.what;
    }
}

// Without the flush() between them the same two bytes are Alt+x, as the table has it.
TEST(TerminalInput, AKeyAfterQuietIsAKeyOfItsOwn) {
    TerminalInput input;
    std::vector<InputEvent> events;
    input.feed("\x1b", events);
    input.flush(events);
    input.feed("x", events);
    EXPECT_EQ(describe(events),
              describe(std::vector<InputEvent>{key(VK_ESCAPE, 0, "\x1b"), key('X', 0, "x")}));
}

// The end mark arrives in three pieces, ESC, "[20" and "1~", with a flush() after each of the
// first two. Neither flush may turn the pieces into keys or paste text, because the mark must
// still be recognized when its last piece comes.
TEST(TerminalInput, APasteEndsOnlyAtItsEndMark) {
    TerminalInput input;
    std::vector<InputEvent> events;
    input.feed("\x1b[200~one\x1b", events);
    EXPECT_FALSE(input.waiting());  // no quiet wait inside a paste
    input.flush(events);
    input.feed("[20", events);
    input.flush(events);
    EXPECT_EQ(describe(events), "");
    // The piece that completes the mark also holds "two", which must be read as three keys.
    input.feed("1~two", events);
    EXPECT_EQ(describe(events),
              describe(std::vector<InputEvent>{paste("one"), key('T', 0, "t"), key('W', 0, "w"),
                                               key('O', 0, "o")}));
}

// ESC ESC is Alt+Escape and every ESC before the last two an Escape press: a run of any length
// (a paste without bracketing can bring one) is read one ESC at a time, in one piece or in many.
TEST(TerminalInput, ARunOfEscapesIsEscapePressesAndAltEscape) {
    for (const std::size_t run : {std::size_t{3}, std::size_t{16384}, std::size_t{1} << 18}) {
        // 4093 divides none of the runs, so the last piece is a short one: 16384 is four pieces of
        // 4093 and 12 bytes more.
        for (const std::size_t piece : {run, std::size_t{1}, std::size_t{4093}}) {
            // The longest run is not fed byte by byte, which would take 262144 calls of feed().
            if (piece == 1 && run > 16384) {
                continue;
            }
            TerminalInput input;
            std::vector<InputEvent> events;
            const std::string escapes(run, '\x1b');
            for (std::size_t at = 0; at < run; at += piece) {
                input.feed(std::string_view(escapes).substr(at, piece), events);
            }
            // The last two ESC are held back, as they may still be Alt+Escape or begin a sequence
            // with Alt. A run of 3 has thus given one Escape so far.
            EXPECT_EQ(events.size(), run - 2) << run << " in pieces of " << piece;
            EXPECT_TRUE(input.waiting());
            input.flush(events);
            input.feed("a", events);
            // The flush adds one Alt+Escape for the two held bytes and "a" adds one key: run - 2 +
            // 1 + 1 is run again. Alt+Escape therefore stands at run - 2, and the last plain
            // Escape at run - 3.
            ASSERT_EQ(events.size(), run) << run << " in pieces of " << piece;
            EXPECT_EQ(describe(events.front()), describe(key(VK_ESCAPE, 0, "\x1b")));
            EXPECT_EQ(describe(events[run - 3]), describe(key(VK_ESCAPE, 0, "\x1b")));
            EXPECT_EQ(describe(events[run - 2]), describe(key(VK_ESCAPE, MOD_ALT, "\x1b")));
            EXPECT_EQ(describe(events.back()), describe(key('A', 0, "a")));
        }
    }
}

TEST(TerminalInput, ARunawaySequenceDoesNotHoldBackWhatFollows) {
    TerminalInput input;
    std::vector<InputEvent> events;
    input.feed("\x1b[" + std::string(500, '1'), events);
    // What the endless sequence itself gave is left open; the test asks only that the next key
    // gets through without a flush().
    events.clear();
    input.feed("\r", events);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(describe(events.back()), describe(key(VK_RETURN, 0, "\r")));
    EXPECT_FALSE(input.waiting());
}

// A paste whose end mark never comes (lost, or cut off by a terminal) ends once the terminal has
// sent nothing for PASTE_SILENCE; bytes in it restart the wait, and the tick count may wrap.
TEST(TerminalInput, APasteWithoutItsEndMarkEndsAfterASecondOfSilence) {
    // The second start lies 512 ticks before the 32-bit count wraps, so start + 600 is already 88.
    // The time passed must come from an unsigned difference, not from comparing the two counts.
    for (const DWORD start : {DWORD{0}, DWORD{0xFFFFFE00}}) {
        TerminalInput input;
        std::vector<InputEvent> events;
        input.tick(start, events);
        input.feed("\x1b[200~one\r", events);
        input.tick(start + 600, events);
        // The bytes came at the tick before, 600 earlier, which leaves 400 of the 1000.
        EXPECT_EQ(input.paste_silence_left(), 400u);
        input.feed("two\x1b[20", events);  // perhaps the start of the end mark
        EXPECT_EQ(input.paste_silence_left(), 1000u);
        // The silence now counts from start + 600, when "two" came, so it is full at start + 1600
        // and one tick is still missing here.
        input.tick(start + 1599, events);
        input.flush(events);  // the short quiet that ends a lone ESC does not end a paste
        EXPECT_TRUE(input.pasting());
        EXPECT_EQ(input.paste_silence_left(), 1u);
        EXPECT_EQ(describe(events), "");
        input.tick(start + 1600, events);
        EXPECT_FALSE(input.pasting());
        // The unfinished mark has become paste text, x is a key again, and an end mark that
        // arrives too late gives no event.
        input.feed("x\x1b[201~", events);
        EXPECT_EQ(describe(events),
                  describe(std::vector<InputEvent>{paste("one\r\ntwo\x1b[20"), key('X', 0, "x")}))
            << start;
    }
}

// A paste is cut where the largest EDIT control is full, at a line end or character that would
// pass the mark rather than through it; the rest of it is dropped up to its end (mark or silence),
// and input after it reads as keys. 64 MiB pasted then hold no more than that.
TEST(TerminalInput, APasteHoldsWhatTheLargestControlTakes) {
    constexpr std::size_t MOST = TerminalInput::LARGEST_PASTE;
    // Leaves room for exactly two bytes, so the one to four bytes added by each case decide
    // whether the limit is met or passed.
    const std::string fill(MOST - 2, 'p');
    // Line ends are measured as the CR LF they become: the single "\n" fills both free bytes and
    // fits, while "a\r" would need three and loses its line end whole.
    const struct {
        const char* what;
        std::string pasted;
        std::string kept;
    } cuts[] = {
        {"exactly full", fill + "ab", fill + "ab"},
        {"a byte over", fill + "abc", fill + "ab"},
        {"a line end that does not fit", fill + "a\r", fill + "a"},
        {"a line end that fits", fill + "\n", fill + "\r\n"},
        {"a character that does not fit", fill + "a\xE4\xB8\xAD", fill + "a"},
        {"a character that fits", fill + "\xC3\xA9", fill + "\xC3\xA9"},
    };
    for (const auto& cut : cuts) {
        // Small pieces and a single large one must be cut at the same place.
        for (const std::size_t piece : {std::size_t{4096}, cut.pasted.size()}) {
            TerminalInput input;
            std::vector<InputEvent> events;
            input.feed("\x1b[200~", events);
            for (std::size_t at = 0; at < cut.pasted.size(); at += piece) {
                input.feed(cut.pasted.substr(at, piece), events);
            }
            // "more" must be dropped even where a byte is still free, as after the line end or
            // character that did not fit: once cut, a paste takes nothing further.
            input.feed("more\x1b[201~z", events);
            ASSERT_EQ(events.size(), 2u) << cut.what;
            // Compared inside EXPECT_TRUE so that a failure prints the size and the last four
            // bytes instead of both huge strings.
            EXPECT_TRUE(events[0].pasted == cut.kept)
                << cut.what << ": " << events[0].pasted.size() << " bytes, ending in "
                << printable(events[0].pasted.substr(events[0].pasted.size() - 4));
            EXPECT_EQ(describe(events[1]), describe(key('Z', 0, "z"))) << cut.what;
        }
    }
    TerminalInput input;
    std::vector<InputEvent> events;
    input.tick(0, events);
    input.feed("\x1b[200~", events);
    const std::string block(1 << 20, 'q');
    // The clock stands still at 0 while the 64 blocks come, so no silence can end the paste
    // between them.
    for (int n = 0; n < 64; ++n) {
        input.feed(block, events);
    }
    // No end mark is sent; a full second of silence must also end a paste whose rest is being
    // dropped, and the k after it is a key.
    input.tick(1000, events);
    input.feed("k", events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].pasted, std::string(MOST, 'q'));
    EXPECT_EQ(describe(events[1]), describe(key('K', 0, "k")));
}

// Keys added with add_key() win over the reader's own table: ESC [ 23 ~ is F11 there but must come
// as Shift+F2 here. ESC [ 24 ~ is not added and still reads as F12, so the last two events are
// equal though they come by different ways.
TEST(TerminalInput, KeysOfTheTerminalsDescriptionComeFirst) {
    TerminalInput input;
    input.add_key("\x1b[25~", {VK_F1, false, MOD_SHIFT, {}});  // the Linux console's kf13
    input.add_key("\x1b[23~", {VK_F1 + 1, false, MOD_SHIFT, {}});
    input.add_key("\x1b[[B", {VK_F12, false, 0, {}});
    std::vector<InputEvent> events;
    input.feed("\x1b[25~\x1b[23~\x1b[[B\x1b[24~", events);
    EXPECT_EQ(describe(events), describe(std::vector<InputEvent>{
                                    function_key(1, MOD_SHIFT), function_key(2, MOD_SHIFT),
                                    function_key(12), function_key(12)}));
}

// Numbers above 12 are the same twelve keys with Shift: kf13 is Shift+F1, kf17 is Shift+F5 (17 -
// 12) and kf24 is Shift+F12.
TEST(TerminalInput, DescribedFunctionKeysCountAsCursesNumbersThem) {
    const struct {
        const char* capability;
        InputEvent key;
    } named[] = {
        {"kf1", function_key(1)},
        {"kf12", function_key(12)},
        {"kf13", function_key(1, MOD_SHIFT)},
        {"kf17", function_key(5, MOD_SHIFT)},
        {"kf24", function_key(12, MOD_SHIFT)},
        {"kent", key(VK_RETURN, 0, "\r", true)},
        {"kcbt", key(VK_TAB, MOD_SHIFT, "\t")},
        {"kdch1", gray(VK_DELETE)},
    };
    const std::vector<terminal::DescribedKey>& described = terminal::described_keys();
    for (const auto& n : named) {
        const auto found = std::find_if(described.begin(), described.end(), [&](const auto& d) {
            return d.capability == n.capability;
        });
        // Must stop the test here, because the end iterator may not be read below.
        ASSERT_NE(found, described.end()) << n.capability;
        // A description holds only the key, so it is put into an event for describe() to print.
        InputEvent event;
        event.key = found->key;
        EXPECT_EQ(describe(event), describe(n.key)) << n.capability;
    }
}

}  // namespace
}  // namespace zirt::testing
