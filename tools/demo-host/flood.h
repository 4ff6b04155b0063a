// The benchmark flood: game-like lines made as fast as the client takes them, never all held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace demo_host {

struct Flood {
    std::uint64_t left = 0;  // bytes still to make, line ends included
    std::uint64_t random = 0;
};

// Appends lines to `out` until it holds `upTo` bytes or the flood is made. The last line is cut
// (or padded) so that the flood comes to exactly the size it was started with.
void make_flood(Flood& flood, std::string& out, std::size_t upTo, std::string_view lineEnd);

}  // namespace demo_host
