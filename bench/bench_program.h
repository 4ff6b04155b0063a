// The program as a benchmark of sessions needs it, on the headless screen: the buffers, the
// socket layer, the test session window class, a loopback address to connect to and a folder of
// its own for the logs. The host's close ends a session with a box; the person closes it.
#pragma once

#include <string>

#include "platform/display/headless_backend.h"

namespace zirt::bench {

struct BenchProgram {
    explicit BenchProgram(zirt::display::CellSize size);
    ~BenchProgram();
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    zirt::display::HeadlessBackend screen;
    std::string folder;
};

}  // namespace zirt::bench
