// Start-up to the first screen: the real zirt in a 120 x 40 pseudo-terminal, a first start (no
// settings file), from the fork to the screen showing the About box drawn whole (its OK button).
// Prints each run and the median.
//
// Usage: zirt_startup_bench ZIRT [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "program_terminal.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        zirt::bench::fail("usage: zirt_startup_bench ZIRT [RUNS]");
    }
    const int runs = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 21;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        zirt::bench::ProgramTerminal terminal(argv[1], {});
        if (!terminal.until("[> OK <]")) {
            std::fputs(terminal.screen().text().c_str(), stderr);
            zirt::bench::fail("no About box on the screen");
        }
        const auto took = zirt::bench::Clock::now() - terminal.started();
        times.push_back(std::chrono::duration<double, std::milli>(took).count());
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("start-up to the first screen, %d runs: median %.1f ms, min %.1f, max %.1f\n", runs,
                sorted[sorted.size() / 2], sorted.front(), sorted.back());
    return 0;
}
