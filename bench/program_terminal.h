// The real zirt in a 120 x 40 pseudo-terminal, for the benchmarks of the whole program: started
// with its own settings folder, its screen read back as a terminal shows it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/screen.h"

namespace zirt::bench {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& why);

class ProgramTerminal {
  public:
    // Starts `program` with `arguments` in a fresh directory (its settings folder inside, holding
    // `settings` as ZIRT.INI when not empty).
    ProgramTerminal(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& settings = "");
    ~ProgramTerminal();
    ProgramTerminal(const ProgramTerminal&) = delete;
    ProgramTerminal& operator=(const ProgramTerminal&) = delete;

    // Reads until the screen shows `text`; false when the program ends first or after 60 s.
    bool until(std::string_view text);
    // Reads what is there without waiting.
    void read_waiting();
    void type(std::string_view keys) const;
    const zirt::testing::Screen& screen() const { return screen_; }
    Clock::time_point started() const { return started_; }
    // Ends the program (SIGTERM, then SIGKILL) and waits for it.
    void stop();

  private:
    bool read_once(int timeoutMs);

    std::string directory_;
    pid_t pid_ = -1;
    int master_ = -1;
    Clock::time_point started_;
    zirt::testing::Screen screen_{40, 120};
};

}  // namespace zirt::bench
