// The program as a benchmark of sessions needs it, on the headless screen: the buffers, the
// socket layer, the test session window class, a loopback address to connect to and a folder of
// its own for the logs. The host's close ends a session with a box; the person closes it.
#pragma once

#include <cstddef>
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

// A CR LF game host's stream of `bytes`, 80 bytes a line, every fourth line coloured (a colour
// change in and one out); with `escapedBytes`, a 255 byte (IAC IAC) in every 100th line.
std::string game_stream(std::size_t bytes, bool escapedBytes);

}  // namespace zirt::bench
