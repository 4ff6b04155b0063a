// A person at the keyboard and mouse of the headless screen: types, presses keys, clicks windows
// and lets the program run until it has nothing left to do. Every test that drives windows makes
// one; it installs a headless backend of the given size for its lifetime.
#pragma once

#include <string>

#include "platform/display/headless_backend.h"
#include "platform/user/messages.h"

namespace zirt::testing {

class TestUser {
  public:
    explicit TestUser(zirt::display::CellSize screen = {80, 24});
    ~TestUser();
    TestUser(const TestUser&) = delete;
    TestUser& operator=(const TestUser&) = delete;

    // Each character as a key press of its own (bytes of a UTF-8 sequence together), then runs the
    // program until it is idle.
    void type(const std::string& text);
    // One key press with modifiers (zirt::display::MOD_SHIFT, MOD_CTRL, MOD_ALT).
    void press(int virtualKey, std::uint8_t modifiers = 0, bool extended = false);
    // A left click on a screen cell, or on the centre of a window's client area.
    void click_cell(int column, int row, std::uint8_t modifiers = 0);
    void click(HWND hwnd);
    void drag_cells(int fromColumn, int fromRow, int toColumn, int toRow);
    void wheel(int column, int row, bool up);
    void paste(const std::string& text);

    // The same input, only queued: for answering a modal window from the backend's idle handler,
    // where the modal loop itself runs the program (see modal_answers.h).
    void queue_type(const std::string& text);
    void queue_press(int virtualKey, std::uint8_t modifiers = 0, bool extended = false);
    void queue_click_cell(int column, int row, std::uint8_t modifiers = 0);
    void queue_click(HWND hwnd);
    void queue_drag_cells(int fromColumn, int fromRow, int toColumn, int toRow);

    // Dispatches messages the way a main loop would until none is left (timers due under the test
    // clock included). Returns the number of messages dispatched.
    int run_until_idle();

    // The screen as the user sees it now, one line per row.
    std::string screen();
    std::string screen_row(int row);
    HWND focus() const;

    zirt::display::HeadlessBackend& backend() { return backend_; }

  private:
    zirt::display::HeadlessBackend backend_;
};

// The first child of `parent` whose class is `className`, or 0: how a test finds a dialog's
// controls the way a person finds them on the screen, by kind.
HWND child_of_class(HWND parent, const char* className);

}  // namespace zirt::testing
