/*
 * Makes pseudo-random game lines on demand and takes their bytes off flood.left. The random state
 * lives in the Flood, so the same start gives the same text however the calls are split.
 */
#include "flood.h"

#include <array>

#include "world.h"

namespace demo_host {
namespace {

// Longer than any line flood_line makes, so that what is left for the last line is never less
// than a line end.
constexpr std::uint64_t LAST_LINE_ROOM = 256;

constexpr std::array<const char*, 5> PEOPLE = {"Alice", "Bob", "Carol", "Dave", "Erin"};
constexpr std::array<const char*, 4> DIRECTIONS = {"north", "east", "south", "west"};

std::string number(std::uint64_t& random, std::uint64_t bound) {
    return std::to_string(next_random(random, bound));
}

std::string flood_line(std::uint64_t& random) {
    std::string who = PEOPLE[next_random(random, PEOPLE.size())];
    switch (next_random(random, 6)) {
        case 0:
            return who + " says: the market opens at dawn, bring coins for bread.";
        case 1:
            return "The giant rat bites " + who + ". HP: " + number(random, 101) + "/100";
        case 2:
            return who + " tells you: meet me at the old inn in " + number(random, 60) + " ticks";
        case 3:
            return "You hear the temple bell ring " + number(random, 12) + " times.";
        case 4:
            return "A cold wind blows through the Village Square.";
        default:
            return who + " arrives from the " + DIRECTIONS[next_random(random, 4)] + ".";
    }
}

}  // namespace

void make_flood(Flood& flood, std::string& out, std::size_t upTo, std::string_view lineEnd) {
    while (out.size() < upTo && flood.left > 0) {
        std::string line = flood_line(flood.random);
        // Near the end one line takes all that is left: with 270 left, a 60-character line and CR
        // LF, 270 < 256 + 62, so it is padded with dots to 268 and the line end makes 270.
        // Otherwise at least 256 bytes remain, so the subtraction cannot go below zero on a later
        // line.
        if (flood.left < LAST_LINE_ROOM + line.size() + lineEnd.size()) {
            line.resize(flood.left - lineEnd.size(), '.');
        }
        line += lineEnd;
        out += line;
        flood.left -= line.size();
    }
}

}  // namespace demo_host
