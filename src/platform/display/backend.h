// The seam between the window layer and what shows it: a backend reports the screen size and the
// user's input, and shows the screen the layer has drawn. The terminal backend (curses) and the
// headless backend (tests) implement it; nothing above this interface knows which one runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/cell_grid.h"

namespace zirt::display {

enum Modifier : std::uint8_t {
    MOD_SHIFT = 0x01,
    MOD_CTRL = 0x02,
    MOD_ALT = 0x04,
};

// One key press. The terminal tells no key-ups, so the layer makes the key-up itself. `text` holds
// the bytes the key types (UTF-8; empty for keys that type nothing, such as the arrows or F1).
struct KeyEvent {
    int virtualKey = 0;
    bool extended = false;
    std::uint8_t modifiers = 0;
    std::string text;
};

enum class MouseAction : std::uint8_t { Press, Release, Move, WheelUp, WheelDown };
enum class MouseButton : std::uint8_t { None, Left, Right, Middle };

// Mouse events are in screen cells.
struct MouseEvent {
    MouseAction action = MouseAction::Move;
    MouseButton button = MouseButton::None;
    int column = 0;
    int row = 0;
    std::uint8_t modifiers = 0;
};

enum class InputKind : std::uint8_t { Key, Mouse, Resize, Paste, Drop };

// Files dropped onto the screen, in the order the terminal listed them. The cell is where they
// were dropped, or -1, -1 when the terminal did not say (they then go to the focused window).
struct DropEvent {
    std::vector<std::string> paths;
    int column = -1;
    int row = -1;
};

// Paste or drop: a backend reports a Drop only when the terminal itself reports dropped files as
// such, in a report of its own that no pasted text can produce (a dedicated escape sequence, never
// the contents of a bracketed paste). Whatever arrives as pasted text stays a Paste, also when it
// reads like paths or file: URIs, as many terminals paste a dropped file's name: a person pasting
// a path must get the text, not a file sent to the host.
struct InputEvent {
    InputKind kind = InputKind::Key;
    KeyEvent key;
    MouseEvent mouse;
    CellSize size;       // Resize: the new screen size
    std::string pasted;  // Paste: text the terminal pasted, bytes as given
    DropEvent drop;      // Drop
};

class Backend {
  public:
    virtual ~Backend() = default;

    virtual CellSize screen_size() const = 0;
    // A descriptor that becomes readable when input may be waiting, or -1 when there is none (the
    // headless backend): the message loop polls it together with the sockets.
    virtual int input_descriptor() const = 0;
    // Appends the events that wait, without blocking. False when none did.
    virtual bool take_input(std::vector<InputEvent>& events) = 0;
    // Shows the screen; only the rows marked damaged need to be looked at.
    virtual void present(const CellGrid& screen) = 0;
    // GetMessage has nothing to do and is about to sleep. A backend that can make input of its
    // own at that moment (the headless one, answering for a test the way a person would) does so
    // and returns true; the loop then looks again instead of sleeping.
    virtual bool idle() { return false; }
    // The program put this text on the clipboard (bytes as the program has them). A terminal that
    // can set its own clipboard does so; the text pasted into the terminal comes back as Paste.
    virtual void set_clipboard_text(const std::string& text) { (void)text; }
    // MessageBeep: sounds the beep of `type`, where the backend has one.
    virtual void ring_bell(unsigned type) { (void)type; }
};

// The backend in use. The layer starts with a headless one of 80 x 24 cells until another is set;
// the caller keeps ownership and must reset it before destroying the backend.
Backend& backend();
void set_backend(Backend* backend);
// Unsets any backend and renews the default one: 80 x 24, no input waiting, nothing presented.
// For the tests' fresh state, so that no test sees another's backend.
void reset_backend();

}  // namespace zirt::display
