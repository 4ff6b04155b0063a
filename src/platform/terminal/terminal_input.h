// Reading what a terminal sends: bytes in, input events out. Nothing here touches the tty or
// curses, so the reader is tested with byte strings alone.
//
// Bytes arrive in pieces of any size. A sequence cut between two pieces is held until the rest
// comes, or until the caller says the terminal has gone quiet (flush): only then is a lone ESC the
// Escape key, and ESC x rather than the start of a longer sequence.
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
//   1B, then quiet               ESC                 Escape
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

    // Reads `bytes` after whatever was held; appends the events that are complete.
    void feed(std::string_view bytes, std::vector<display::InputEvent>& events);
    // True while held bytes wait for their rest or for the terminal to go quiet. A paste under way
    // does not count: it ends only at its end mark, however long the terminal pauses in it.
    bool waiting() const { return !pasting_ && !held_.empty(); }
    // The terminal has sent nothing for a while: whatever is held is read as it stands.
    void flush(std::vector<display::InputEvent>& events);

  private:
    void take(std::vector<display::InputEvent>& events, bool quiet);
    std::size_t take_paste(std::size_t at, std::vector<display::InputEvent>& events);

    std::map<std::string, display::KeyEvent, std::less<>> keys_;
    std::string held_;
    bool pasting_ = false;
    std::string paste_;
};

}  // namespace zirt::terminal
