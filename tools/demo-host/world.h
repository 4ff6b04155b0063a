// The demo world: a few rooms, the players in them, a wandering rat and the clock that drives the
// timed events. Nothing here touches a socket: what the world says to a client goes to its outbox
// as lines without line ends, and the server delivers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace demo_host {

constexpr int MAX_HP = 100;
// Characters are remembered for the host's run; this many at most, so that memory stays bounded.
constexpr std::size_t MOST_CHARACTERS = 500;
constexpr int START_BREAD = 5;
// Ticks after a meal until the player is hungry, and between the reminders after that.
constexpr std::uint64_t HUNGER_AFTER = 8;
constexpr std::uint64_t HUNGER_EVERY = 3;

// What a line is, for a host that colours its text (--colour): room names, exits and the events
// that happen to a player.
enum class Tint { Plain, Room, Exits, Event };
// A line; a prompt (with --telnet it ends with GA or EOR instead of a line end); the input that
// follows is not to be shown (a password) or is to be shown again.
enum class OutKind { Line, Prompt, HideInput, ShowInput };

struct Outgoing {
    int client;
    std::string text;
    Tint tint = Tint::Plain;
    OutKind kind = OutKind::Line;
};

struct Player {
    int client = -1;
    std::string name;
    int room = 0;
    int hp = MAX_HP;
    int bread = START_BREAD;
    std::uint64_t joinedAt = 0;  // world ticks
    std::uint64_t fedAt = 0;
};

struct World {
    std::uint64_t tick = 0;
    std::uint64_t random = 0;  // the state of the event generator: the same seed, the same events
    bool manualTime = false;   // time passes only when a player waits
    int ratRoom = 0;
    std::vector<Player> players;                   // in the order they entered
    std::map<std::string, std::string> passwords;  // by lower-case name, for the host's run
    std::vector<Outgoing> outbox;
};

void start_world(World& world, std::uint64_t seed, bool manualTime);

std::string lower_case(std::string_view text);

void send_line(World& world, int client, std::string text, Tint tint = Tint::Plain);
void send_prompt(World& world, int client, std::string text);
// Around the password: with --telnet, the host says it echoes (WILL ECHO) and then that it does
// not (WONT ECHO and the line end the client did not show); without, nothing.
void hide_input(World& world, int client);
void show_input(World& world, int client);
// The next number of the world's generator, below `bound` (which is above 0).
std::uint64_t next_random(std::uint64_t& state, std::uint64_t bound);

// The player with this name, in any case; null when nobody of that name is playing.
const Player* find_player(const World& world, std::string_view name);
void enter_world(World& world, int client, const std::string& name);
// Takes the client's player, if it has one, out of the world.
void leave_world(World& world, int client);

enum class Outcome { Stay, Quit };
Outcome run_command(World& world, int client, std::string_view line);

// One tick of the world's clock: hunger, healing, the rat.
void advance_time(World& world);

}  // namespace demo_host
