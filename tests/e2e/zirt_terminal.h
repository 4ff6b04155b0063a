// The real zirt executable in a pseudo-terminal of its own, as a player starts it: its screen read
// back through Screen, keys typed as a terminal sends them. Every wait is a poll on the terminal
// with a bound, never a sleep; the process is killed and reaped on every way out.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/screen.h"

namespace zirt::testing {

// Keys as an xterm sends them (with the keypad in application mode, as curses sets it).
namespace keys {
inline constexpr std::string_view ENTER = "\r";
inline constexpr std::string_view ESCAPE = "\x1b";
inline constexpr std::string_view F1 = "\x1bOP";
inline constexpr std::string_view F10 = "\x1b[21~";
inline constexpr std::string_view DOWN = "\x1bOB";
inline constexpr std::string_view ALT_F =
    "\x1b"
    "f";
}  // namespace keys

class ZirtTerminal {
  public:
    // Starts zirt with these arguments in the current directory and environment (the test's own
    // directory and settings folder), in a terminal of this size.
    explicit ZirtTerminal(std::vector<std::string> arguments, int rows = 24, int columns = 80);
    ~ZirtTerminal();
    ZirtTerminal(const ZirtTerminal&) = delete;
    ZirtTerminal& operator=(const ZirtTerminal&) = delete;

    // Reads the terminal until the screen shows `text` (true) or the bound passes or the program
    // ends first (false).
    bool wait_for(std::string_view text);
    bool wait_until(const std::function<bool(const Screen&)>& shown);
    void type(std::string_view bytes);
    void signal(int number);
    // Reads to the end of the program's output and reaps it: its wait status, or -1 when it did
    // not end within the bound (it is then killed).
    int wait_exit();

    pid_t pid() const { return pid_; }
    const Screen& screen() const { return screen_; }
    // Every byte the program wrote to its terminal.
    const std::string& output() const { return output_; }
    // Whether the terminal's settings (termios) are those it had before the program started.
    bool settings_restored() const;

  private:
    // Reads what is there within `milliseconds`; false once the terminal is closed.
    bool read_some(int milliseconds);

    pid_t pid_ = -1;
    int master_ = -1;
    int exitWatch_ = -1;
    bool closed_ = false;
    Screen screen_;
    std::string output_;
    std::vector<unsigned char> initialSettings_;
};

}  // namespace zirt::testing
