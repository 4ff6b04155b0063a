// The backend that shows the screen in the terminal the program runs in. Curses (ncursesw) draws;
// the keys, the mouse and pastes are read from standard input by the backend itself and turned into
// events by TerminalInput; the terminal is put back as it was however the program ends
// (terminal_guard.h).
//
// While one is active it owns the terminal and, for the process, the handlers of SIGWINCH and of
// the fatal signals and the LC_CTYPE locale (a UTF-8 one, for curses to write characters): only one
// can be active at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/backend.h"

namespace zirt::terminal {

struct TerminalState;

class TerminalBackend final : public display::Backend {
  public:
    // Takes over the terminal of standard input and output: the alternate screen, keys unprocessed
    // (Ctrl+C and Ctrl+S reach the program), the keypad in application mode, mouse reports of
    // presses, releases, drags and the wheel (in the SGR form), bracketed paste.
    TerminalBackend();
    // Puts the terminal back as the shell had it, and the signal handlers and locale as they were.
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    // False when the terminal could not be taken over: standard input or output is no terminal,
    // TERM names no terminal the system knows, or another TerminalBackend is active. failure()
    // then says why; the backend reports 80 x 24 and no descriptor, takes no input and draws
    // nothing.
    bool ready() const;
    const std::string& failure() const;

    display::CellSize screen_size() const override;
    // Readable when a key may wait, the terminal has changed its size, or the wait that tells a
    // lone Escape from the start of a longer sequence has run out: one descriptor that gathers all
    // three (standard input among them), for the loop to poll.
    int input_descriptor() const override;
    bool take_input(std::vector<display::InputEvent>& events) override;
    void present(const display::CellGrid& screen) override;
    // Through an OSC 52 report, which many terminals honour and the others ignore.
    void set_clipboard_text(const std::string& text) override;
    // The terminal's bell, whatever the type: a terminal has one sound.
    void ring_bell(unsigned type) override;

  private:
    std::unique_ptr<TerminalState> state_;
};

}  // namespace zirt::terminal
