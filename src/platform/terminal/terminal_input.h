// Reading what a terminal sends: bytes in, input events out. Nothing here touches the tty or
// curses, so the reader is tested with byte strings alone.
//
// Bytes arrive in pieces of any size. A sequence cut between two pieces is held until the rest
// comes, or until the caller says the terminal has gone quiet (flush): only then is a lone ESC the
// Escape key, and ESC x rather than the start of a longer sequence. What is held is never more
// than one sequence's first bytes, and reading goes on after what was read before, so that bytes
// cost the same whatever the pieces.
//
// A bracketed paste ends at its end mark, or when the terminal has sent nothing for PASTE_SILENCE
// (the caller tells the time, tick), so that a paste whose end mark was lost does not take all
// input after it. Its line ends come as CR LF, and it holds LARGEST_PASTE bytes at most.
//
// Worked examples, bytes -> events:
//   1B 5B 41                     ESC [ A             Up (extended)
//   1B 5B 31 35 3B 32 7E         ESC [ 15 ; 2 ~      F5 with Shift: parameter 2 is 1 + Shift
//   1B 4F 50                     ESC O P             F1
//   1B 78                        ESC x               Alt+x: virtual key 'X', text "x"
//   01                           ^A                  Ctrl+A: virtual key 'A', text "\x01"
//   C3 A9                        é                   VK_PACKET, text "\xC3\xA9"
//   1B 5B 3C 30 3B 31 30 3B 35 4D  ESC [ < 0;10;5 M  left button pressed at column 9, row 4
//   1B 5B 3C 36 34 3B 31 3B 31 4D  ESC [ < 64;1;1 M  wheel up at column 0, row 0
//   1B 5B 32 30 30 7E  t 1B 5B 41  1B 5B 32 30 31 7E  a bracketed paste of "t", ESC, "[A"
//   1B 5B 32 30 30 7E  a 0D b  1B 5B 32 30 31 7E      a bracketed paste of "a", CR LF, "b"
//   1B, then quiet               ESC                 Escape
//   1B 1B, then quiet            ESC ESC             Alt+Escape
//   1B 1B 1B 5B 41               ESC ESC ESC [ A     Escape, Alt+Up
//
// Keys follow the layer's virtual keys: letters, digits and space as themselves (an upper-case
// letter with Shift), Enter, Tab, Backspace and Escape with the characters they type, the cursor
// and editing block as extended keys, F1..F12 with the modifiers the terminal reports. A character
// without a layout-independent key (punctuation, anything beyond ASCII) comes as VK_PACKET with its
// bytes as text. A byte that starts no UTF-8 character is passed on as a character of its own: text
// is bytes, and the input pane takes them as typed.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/backend.h"
#include "platform/types.h"
#include "platform/user/edit_text.h"

namespace zirt::terminal {

// A key as a terminal's description (terminfo) names it: the cursor and editing block, keypad
// Enter, Shift+Tab, and kf1..kf24, which curses numbers as F1..F12 and then Shift with F1..F12.
struct DescribedKey {
    std::string capability;
    display::KeyEvent key;
};
const std::vector<DescribedKey>& described_keys();

class TerminalInput {
  public:
    // A key the terminal's description names by its sequence (its function keys, say). It is taken
    // before the built-in reading of the same bytes. Only sequences of the forms the reader
    // recognises are looked up (ESC [ ..., ESC O ..., ESC [ [ x); others never match.
    void add_key(std::string sequence, const display::KeyEvent& key);

    // A paste that has had no bytes for this long (tick count milliseconds) is over.
    static constexpr DWORD PASTE_SILENCE = 1000;
    // The most text a paste holds, what the largest EDIT control takes; the rest is dropped.
    static constexpr std::size_t LARGEST_PASTE = platform::user::EditText::MAX_LIMIT;

    // The time is `now` (GetTickCount): bytes fed from here on came then. A paste silent for
    // PASTE_SILENCE ends here, as if its end mark had come.
    void tick(DWORD now, std::vector<display::InputEvent>& events);
    // Reads `bytes` after whatever was held; appends the events that are complete.
    void feed(std::string_view bytes, std::vector<display::InputEvent>& events);
    // True while held bytes wait for their rest or for the terminal to go quiet. A paste under way
    // does not count: quiet does not end it.
    bool waiting() const { return !pasting_ && !held_.empty(); }
    // The terminal has sent nothing for a while: whatever is held is read as it stands.
    void flush(std::vector<display::InputEvent>& events);
    // A paste under way, and how long after the last tick it ends unless bytes come (at least 1).
    bool pasting() const { return pasting_; }
    DWORD paste_silence_left() const;

  private:
    void take(std::vector<display::InputEvent>& events, bool quiet);
    std::size_t take_paste(std::size_t at, std::vector<display::InputEvent>& events);
    void add_to_paste(std::string_view bytes);
    void end_paste(std::vector<display::InputEvent>& events);

    std::map<std::string, display::KeyEvent, std::less<>> keys_;
    std::string held_;
    std::size_t scanned_ = 0;  // of held_, read before and found to be no whole sequence
    DWORD now_ = 0;
    DWORD lastFed_ = 0;  // when the last bytes came
    bool pasting_ = false;
    std::string paste_;
    bool pasteFull_ = false;
    bool pasteAfterCr_ = false;  // the last byte taken was a CR, already made CR LF
};

}  // namespace zirt::terminal
