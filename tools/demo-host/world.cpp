/*
 * Runs the game: rooms, players, their commands and a wandering rat, all on one World. run_command
 * finds the client's player, looks the first word up in COMMANDS and calls its handler;
 * advance_time heals the players, reminds them of hunger and lets the rat act. Output is queued in
 * world.outbox in the order it is made, for the caller to deliver. Random choices draw on
 * world.random, so the same seed and the same order of calls repeat the same game. start_world
 * comes first, and a client's commands do nothing until enter_world has added its player.
 */
#include "world.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace demo_host {
namespace {

// The order goes round the compass, so (d + 2) % 4 is the opposite direction. The values also
// index DIRECTION_NAMES and Room::exits.
enum Direction { NORTH, EAST, SOUTH, WEST };
constexpr std::array<const char*, 4> DIRECTION_NAMES = {"north", "east", "south", "west"};
constexpr int NO_EXIT = -1;
// Room numbers are positions in ROOMS; moving a room there means changing these and the exits that
// lead to it.
constexpr int FIRST_ROOM = 0;
constexpr int BAKERY = 5;
constexpr int MEADOW = 6;

struct Room {
    const char* name;
    const char* description;
    std::array<int, 4> exits;  // by Direction
};

// Exits are written on both sides: Market Street (2) has 5 to the north, and the Bakery (5) has 2
// to the south. Arrival messages rely on this, since they name the opposite direction. A room also
// needs at least one exit, or rat_wanders would draw with a bound of 0.
constexpr std::array<Room, 7> ROOMS = {{
    {"Village Square",
     "A cobbled square with a dry fountain in the middle. Lanes lead off in every direction.",
     {1, 2, 3, 4}},
    {"The Old Inn",
     "A low room that smells of smoke and ale. A fire crackles in the hearth.",
     {NO_EXIT, NO_EXIT, 0, NO_EXIT}},
    {"Market Street",
     "Empty stalls line the street. The smell of fresh bread drifts from the north.",
     {5, NO_EXIT, NO_EXIT, 0}},
    {"South Gate",
     "The village gate stands open. A muddy track runs south into the fields.",
     {0, NO_EXIT, 6, NO_EXIT}},
    {"The Temple",
     "Cool and quiet. Candles burn before a plain stone altar.",
     {NO_EXIT, 0, NO_EXIT, NO_EXIT}},
    {"The Bakery",
     "Warm loaves cool on the shelves. The baker nods at you.",
     {NO_EXIT, NO_EXIT, 2, NO_EXIT}},
    {"The Meadow",
     "Long grass sways in the wind. Something rustles nearby.",
     {3, NO_EXIT, NO_EXIT, NO_EXIT}},
}};

std::string_view trim(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Splits off the first word; `rest` is what follows it, trimmed.
std::string_view first_word(std::string_view text, std::string_view& rest) {
    // Expects no leading space, or the word comes out empty. "tell Bob  hi there" gives "tell" and
    // "Bob  hi there": spaces inside the rest are kept.
    size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        rest = {};
        return text;
    }
    rest = trim(text.substr(space));
    return text.substr(0, space);
}

// Null for a client that has not entered the world yet or has left it. The pointer does not
// outlive the player's removal from world.players.
Player* player_of(World& world, int client) {
    for (Player& player : world.players) {
        if (player.client == client) {
            return &player;
        }
    }
    return nullptr;
}

void tell_room(World& world, int room, const std::string& text, int exceptClient,
               Tint tint = Tint::Plain) {
    // The rat's messages pass -1 as exceptClient, which leaves nobody out as long as no client has
    // that number.
    for (const Player& other : world.players) {
        if (other.room == room && other.client != exceptClient) {
            send_line(world, other.client, text, tint);
        }
    }
}

bool is_hungry(const World& world, const Player& player) {
    // fedAt is copied from world.tick, which only grows during a game, so the difference cannot
    // wrap below zero.
    return world.tick - player.fedAt >= HUNGER_AFTER;
}

// The unused last parameter gives the handler the signature that Command::run requires.
void look(World& world, Player& player, std::string_view) {
    const Room& room = ROOMS[static_cast<size_t>(player.room)];
    send_line(world, player.client, room.name, Tint::Room);
    send_line(world, player.client, room.description);
    std::string exits;
    for (size_t d = 0; d < room.exits.size(); ++d) {
        if (room.exits[d] != NO_EXIT) {
            // The heading comes with the first exit found, and later ones get a comma: the Market
            // Street line reads "Exits: north, west."
            exits += (exits.empty() ? "Exits: " : ", ") + std::string(DIRECTION_NAMES[d]);
        }
    }
    send_line(world, player.client, exits + ".", Tint::Exits);
    for (const Player& other : world.players) {
        if (other.room == player.room && other.client != player.client) {
            send_line(world, player.client, other.name + " is here.");
        }
    }
    if (world.ratRoom == player.room) {
        send_line(world, player.client, "A giant rat is here.", Tint::Event);
    }
}

// Shared by walking and reviving. The room is set first, because look describes player.room;
// whoever calls must announce the departure before this.
void arrive(World& world, Player& player, int room, const std::string& others) {
    player.room = room;
    tell_room(world, room, others, player.client);
    look(world, player, {});
    // Bread is topped up to START_BREAD, not added to, so walking in and out does not pile it up.
    if (room == BAKERY && player.bread < START_BREAD) {
        player.bread = START_BREAD;
        send_line(world, player.client, "The baker gives you some bread.");
    }
}

void go(World& world, Player& player, Direction direction) {
    int to = ROOMS[static_cast<size_t>(player.room)].exits[direction];
    if (to == NO_EXIT) {
        send_line(world, player.client, "You can't go that way.");
        return;
    }
    // Sent while player.room is still the old room; arrive overwrites it.
    tell_room(world, player.room, player.name + " leaves " + DIRECTION_NAMES[direction] + ".",
              player.client);
    // Someone going east (1) arrives from (1 + 2) % 4 = 3, the west.
    std::string from = DIRECTION_NAMES[(direction + 2) % 4];
    arrive(world, player, to, player.name + " arrives from the " + from + ".");
}

void north(World& world, Player& player, std::string_view) {
    go(world, player, NORTH);
}
void east(World& world, Player& player, std::string_view) {
    go(world, player, EAST);
}
void south(World& world, Player& player, std::string_view) {
    go(world, player, SOUTH);
}
void west(World& world, Player& player, std::string_view) {
    go(world, player, WEST);
}

void say(World& world, Player& player, std::string_view text) {
    if (text.empty()) {
        send_line(world, player.client, "Say what?");
        return;
    }
    // The speaker gets a line of its own, so tell_room leaves that client out.
    send_line(world, player.client, "You say: " + std::string(text));
    tell_room(world, player.room, player.name + " says: " + std::string(text), player.client);
}

void tell(World& world, Player& player, std::string_view words) {
    std::string_view text;
    std::string_view name = first_word(words, text);
    // "tell Bob" alone gives a name but no text and ends here too.
    if (name.empty() || text.empty()) {
        send_line(world, player.client, "Tell whom what?");
        return;
    }
    // The search ignores case and rooms, so a tell reaches a player anywhere. Players may also
    // tell themselves something and then get both lines.
    const Player* target = find_player(world, name);
    if (target == nullptr) {
        send_line(world, player.client, "No one called " + std::string(name) + " is playing.");
        return;
    }
    send_line(world, player.client, "You tell " + target->name + ": " + std::string(text));
    send_line(world, target->client, player.name + " tells you: " + std::string(text));
}

void inventory(World& world, Player& player, std::string_view) {
    send_line(world, player.client, "You are carrying:");
    if (player.bread == 1) {
        send_line(world, player.client, "  a loaf of bread");
    } else if (player.bread > 1) {
        send_line(world, player.client, "  " + std::to_string(player.bread) + " loaves of bread");
    }
    send_line(world, player.client, "  a wooden sword");
    send_line(world, player.client, "  a lantern");
}

void eat(World& world, Player& player, std::string_view) {
    if (player.bread == 0) {
        send_line(world, player.client,
                  "You have nothing to eat. The bakery is north of the market.");
        return;
    }
    // Must be read before fedAt is set, which ends the hunger and would hide that there was any.
    bool wasHungry = is_hungry(world, player);
    --player.bread;
    player.fedAt = world.tick;
    send_line(world, player.client, "You eat a loaf of bread.");
    send_line(world, player.client, wasHungry ? "You are no longer hungry." : "You are full.");
}

void score(World& world, Player& player, std::string_view) {
    send_line(world, player.client, player.name);
    send_line(world, player.client,
              "HP: " + std::to_string(player.hp) + "/" + std::to_string(MAX_HP));
    send_line(world, player.client, "Bread: " + std::to_string(player.bread));
    send_line(world, player.client, is_hungry(world, player) ? "Hunger: hungry" : "Hunger: fed");
    send_line(world, player.client,
              "Age: " + std::to_string(world.tick - player.joinedAt) + " ticks");
}

void who(World& world, Player& player, std::string_view) {
    // Pointers are sorted rather than the players themselves: `player` refers into world.players,
    // and reordering that would make it name someone else.
    std::vector<const Player*> listed;
    for (const Player& other : world.players) {
        listed.push_back(&other);
    }
    std::sort(listed.begin(), listed.end(), [](const Player* a, const Player* b) {
        return lower_case(a->name) < lower_case(b->name);
    });
    send_line(world, player.client, "Players:");
    for (const Player* other : listed) {
        send_line(world, player.client,
                  "  " + other->name + " (" + ROOMS[static_cast<size_t>(other->room)].name + ")");
    }
    size_t count = listed.size();
    send_line(world, player.client,
              std::to_string(count) + (count == 1 ? " player" : " players") + " online.");
}

void wait(World& world, Player& player, std::string_view) {
    // Only a world with manual time is moved on by this command; otherwise waiting changes
    // nothing.
    if (!world.manualTime) {
        send_line(world, player.client, "You wait a moment.");
        return;
    }
    send_line(world, player.client, "Time passes.");
    // May bite or even move this player, but adds and removes none, so the reference held by the
    // caller stays valid.
    advance_time(world);
}

void help(World& world, Player& player, std::string_view) {
    send_line(
        world, player.client,
        "Commands: look, north, south, east, west (or n, s, e, w), say TEXT, tell NAME TEXT,");
    send_line(world, player.client, "inventory, eat, score, who, wait, help, quit.");
}

struct Command {
    const char* name;
    const char* shortName;
    void (*run)(World&, Player&, std::string_view);
};

// "quit" is not listed, as run_command handles it: it removes the player and needs another
// Outcome. The array size must match the entries; a larger one would leave null names for
// find_command to compare.
constexpr std::array<Command, 13> COMMANDS = {{
    {"look", "l", look},
    {"north", "n", north},
    {"east", "e", east},
    {"south", "s", south},
    {"west", "w", west},
    {"say", "", say},
    {"tell", "t", tell},
    {"inventory", "i", inventory},
    {"eat", "", eat},
    {"score", "sc", score},
    {"who", "", who},
    {"wait", "", wait},
    {"help", "?", help},
}};

const Command* find_command(std::string_view word) {
    // Whole words only, in any case: "LOOK" and "L" are found, "loo" is not.
    std::string name = lower_case(word);
    for (const Command& command : COMMANDS) {
        if (name == command.name || name == command.shortName) {
            return &command;
        }
    }
    return nullptr;
}

// -- Timed events

void hunger(World& world, const Player& player) {
    std::uint64_t since = world.tick - player.fedAt;
    // Due at HUNGER_AFTER ticks since the last meal and every HUNGER_EVERY ticks from then on. The
    // first test also keeps the unsigned subtraction from wrapping.
    if (since >= HUNGER_AFTER && (since - HUNGER_AFTER) % HUNGER_EVERY == 0) {
        send_line(world, player.client, "You are hungry.", Tint::Event);
    }
}

void revive(World& world, Player& player) {
    send_line(world, player.client, "You collapse.", Tint::Event);
    // Goes to the room of the collapse, so it has to come before arrive moves the player.
    tell_room(world, player.room, player.name + " collapses and is carried away.", player.client,
              Tint::Event);
    // Only the hit points are restored; bread and the time of the last meal stay as they were.
    player.hp = MAX_HP;
    send_line(world, player.client, "You wake up in the Village Square, restored.");
    arrive(world, player, FIRST_ROOM, player.name + " is carried in, dazed.");
}

void bite(World& world, Player& victim) {
    // The draw is 0 to 6, so a bite costs 3 to 9 points.
    victim.hp -= 3 + static_cast<int>(next_random(world.random, 7));
    send_line(world, victim.client,
              "The giant rat bites you. HP: " + std::to_string(std::max(victim.hp, 0)) + "/" +
                  std::to_string(MAX_HP),
              Tint::Event);
    tell_room(world, victim.room, "The giant rat bites " + victim.name + ".", victim.client,
              Tint::Event);
    if (victim.hp <= 0) {
        revive(world, victim);
    }
}

void rat_wanders(World& world) {
    const Room& room = ROOMS[static_cast<size_t>(world.ratRoom)];
    std::vector<size_t> ways;
    for (size_t d = 0; d < room.exits.size(); ++d) {
        if (room.exits[d] != NO_EXIT) {
            ways.push_back(d);
        }
    }
    // Draws among the real exits only: in Market Street `ways` is {0, 3}, so a draw of 1 gives 3,
    // west to the square.
    size_t way = ways[next_random(world.random, ways.size())];
    tell_room(world, world.ratRoom,
              std::string("The giant rat scurries off to the ") + DIRECTION_NAMES[way] + ".", -1,
              Tint::Event);
    // Changed between the two messages, so the first reaches the room left and the second the room
    // entered.
    world.ratRoom = room.exits[way];
    tell_room(
        world, world.ratRoom,
        std::string("A giant rat scurries in from the ") + DIRECTION_NAMES[(way + 2) % 4] + ".", -1,
        Tint::Event);
}

void rat_acts(World& world) {
    std::vector<size_t> here;
    for (size_t i = 0; i < world.players.size(); ++i) {
        if (world.players[i].room == world.ratRoom) {
            here.push_back(i);
        }
    }
    // Alone, the rat moves in one tick of three. With players present it bites in one of two and
    // leaves in one of ten of the rest, 1 in 20 overall. The number of draws differs by branch, so
    // reordering the tests changes every later random result of a seed.
    if (here.empty()) {
        if (next_random(world.random, 3) == 0) {
            rat_wanders(world);
        }
    } else if (next_random(world.random, 2) == 0) {
        bite(world, world.players[here[next_random(world.random, here.size())]]);
    } else if (next_random(world.random, 10) == 0) {
        rat_wanders(world);  // seldom away from its prey
    }
}

}  // namespace

void start_world(World& world, std::uint64_t seed, bool manualTime) {
    // Replaces the whole world, players, passwords and queued output included, so nothing carries
    // over from an earlier game.
    world = World{};
    world.random = seed;
    world.manualTime = manualTime;
    world.ratRoom = MEADOW;
}

// Gives the form in which names are compared and passwords keyed. The cast matters because tolower
// is undefined for negative values other than EOF.
std::string lower_case(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

void send_line(World& world, int client, std::string text, Tint tint) {
    world.outbox.push_back({client, std::move(text), tint});
}

void send_prompt(World& world, int client, std::string text) {
    world.outbox.push_back({client, std::move(text), Tint::Plain, OutKind::Prompt});
}

// Queued like text, so its place among a client's messages is kept: ahead of the password prompt,
// not after it.
void hide_input(World& world, int client) {
    world.outbox.push_back({client, {}, Tint::Plain, OutKind::HideInput});
}

void show_input(World& world, int client) {
    world.outbox.push_back({client, {}, Tint::Plain, OutKind::ShowInput});
}

// splitmix64: small, and the same on every platform (the standard distributions are not).
std::uint64_t next_random(std::uint64_t& state, std::uint64_t bound) {
    // The caller's state advances by a fixed step, and the mixing works on a copy. The bound must
    // not be 0; the result lies in 0 to bound - 1.
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return (z ^ (z >> 31)) % bound;
}

// Finds only players who have entered the world, not clients still at the password or in the
// flood. The pointer must not be kept past a change to world.players.
const Player* find_player(const World& world, std::string_view name) {
    std::string wanted = lower_case(name);
    for (const Player& player : world.players) {
        if (lower_case(player.name) == wanted) {
            return &player;
        }
    }
    return nullptr;
}

// Does not check for a duplicate: callers make sure with find_player that the name is free.
void enter_world(World& world, int client, const std::string& name) {
    Player player;
    player.client = client;
    player.name = name;
    player.room = FIRST_ROOM;
    player.joinedAt = world.tick;
    player.fedAt = world.tick;
    world.players.push_back(player);
    tell_room(world, FIRST_ROOM, name + " enters the game.", client);
    // look gets the stored player, as the local one was copied by push_back.
    look(world, world.players.back(), {});
}

void leave_world(World& world, int client) {
    auto found = std::find_if(world.players.begin(), world.players.end(),
                              [client](const Player& p) { return p.client == client; });
    // A client without a player is ignored, so a call after "quit" does not announce the departure
    // twice.
    if (found == world.players.end()) {
        return;
    }
    // Copied out first, because erase invalidates `found`.
    int room = found->room;
    std::string name = found->name;
    world.players.erase(found);
    tell_room(world, room, name + " leaves the game.", client);
}

Outcome run_command(World& world, int client, std::string_view line) {
    Player* player = player_of(world, client);
    std::string_view rest;
    std::string_view word = first_word(trim(line), rest);
    if (player == nullptr || word.empty()) {
        return Outcome::Stay;
    }
    if (lower_case(word) == "quit") {
        // The farewell uses the player's name and so must precede leave_world, after which
        // `player` points to nothing valid.
        send_line(world, client, "Goodbye, " + player->name + ".");
        leave_world(world, client);
        return Outcome::Quit;
    }
    const Command* command = find_command(word);
    if (command == nullptr) {
        send_line(world, client, "Huh? Type help for the commands.");
    } else {
        command->run(world, *player, rest);
    }
    return Outcome::Stay;
}

// One tick. Healing comes before the rat: a player at 9 points rises to 10, if MAX_HP allows, and
// survives a bite of 9 with 1.
void advance_time(World& world) {
    ++world.tick;
    for (Player& player : world.players) {
        player.hp = std::min(player.hp + 1, MAX_HP);
        hunger(world, player);
    }
    rat_acts(world);
}

}  // namespace demo_host
