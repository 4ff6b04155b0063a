// The demo host as players and a client meet it: the real executable on a loopback port.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "demo_host/host_process.h"
#include "support/deflate_bytes.h"
#include "support/telnet_bytes.h"

namespace zirt::testing {
namespace {

const std::size_t NPOS = std::string::npos;

// An empty optional counts as not holding the text, so a positive check on a reply that did not
// come fails instead of reading through nothing.
bool has(const std::optional<std::string>& span, std::string_view text) {
    return span && span->find(text) != NPOS;
}

// Counts without overlap: each search starts after the part just found, so "aa" is in "aaaa"
// twice. The part must not be empty, since the search moves on by its length.
std::size_t count(std::string_view text, std::string_view part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != NPOS; at = text.find(part, at + part.size())) {
        ++found;
    }
    return found;
}

// Every line end in `text` is CR LF.
bool ends_lines_with_cr_lf(std::string_view text) {
    // A CR LF pair holds one CR and one LF, so equal counts leave no room for either byte alone.
    // "a\r\nb\n" has two LF but one pair and fails; text without a line end passes with zeros.
    return count(text, "\n") == count(text, "\r\n") && count(text, "\r") == count(text, "\r\n");
}

// With time passing only when a player waits: one tick, and what it brought up to the score
// asked for after it.
std::optional<std::string> one_tick(HostClient& client) {
    // The wait makes the host pass a tick when it runs with --tick 0. The score's last line ends
    // in " ticks", so reading up to it collects whatever the tick printed before the score, plus
    // anything left unread from earlier commands.
    client.line("wait");
    client.line("score");
    return client.until(" ticks\r\n");
}

// Each question is searched with a line end on both sides, which proves that it stands on a line
// of its own.
TEST(DemoHost, GreetsAsksNameAndPasswordEachOnItsOwnLineAndWelcomes) {
    HostProcess host;
    HostClient alice(host.port());
    std::optional<std::string> greeting = alice.until("\r\nWhat is your name?\r\n");
    ASSERT_TRUE(greeting) << alice.received();
    EXPECT_TRUE(has(greeting, "Welcome to the Demo Realm")) << *greeting;
    alice.line("alice");
    EXPECT_TRUE(alice.until("\r\nPassword:\r\n")) << alice.received();
    alice.line("secret");
    std::optional<std::string> welcome = alice.until("Exits: ");
    ASSERT_TRUE(welcome) << alice.received();
    // Position 0 means that the welcome follows the password question directly, with nothing sent
    // between them.
    EXPECT_EQ(welcome->find("Welcome, Alice.\r\nVillage Square\r\n"), 0u) << *welcome;
    alice.line("score");
    EXPECT_TRUE(alice.until("\r\nHP: 100/100\r\n")) << alice.received();
    EXPECT_TRUE(ends_lines_with_cr_lf(alice.received())) << alice.received();
    // 0xff is the byte that begins a telnet command, and the search covers the whole session up to
    // here.
    EXPECT_EQ(alice.received().find('\xff'), NPOS) << "no telnet without --telnet";
}

// Three later connections use the name made by the first: one with a wrong password, one with the
// right one, and one while the character is in play.
TEST(DemoHost, RemembersThePasswordOfANameAndRefusesAWrongOne) {
    HostProcess host;
    {
        // The block ends this connection's life before the next begins. The character has quit by
        // then, so what follows tests the password and not the rule against playing twice.
        HostClient first = logged_in(host.port(), "alice", "secret");
        first.line("quit");
        EXPECT_TRUE(first.until("Goodbye, Alice.\r\n")) << first.received();
        EXPECT_TRUE(first.until_end());
    }
    HostClient wrong(host.port());
    wrong.until("What is your name?");
    // The other letter case must find the same character; were ALICE a new name, the host would
    // offer to make one before asking for the password.
    wrong.line("ALICE");
    std::optional<std::string> asked = wrong.until("Password:");
    ASSERT_TRUE(asked);
    EXPECT_FALSE(has(asked, "new character")) << *asked;
    wrong.line("guess");
    EXPECT_TRUE(wrong.until("Wrong password.\r\n")) << wrong.received();
    EXPECT_TRUE(wrong.until_end());
    // The refused client must see an orderly close, so that the reason sent just before it can
    // still be read.
    EXPECT_FALSE(wrong.was_reset());
    EXPECT_EQ(wrong.received().find("Welcome, Alice."), NPOS) << wrong.received();

    // The right password must still work after the wrong guess, and the character stays in play
    // for the next check.
    HostClient again = logged_in(host.port(), "Alice", "secret");
    // A second connection cannot take over a character that is playing.
    HostClient twin(host.port());
    twin.until("What is your name?");
    twin.line("alice");
    // The second connection is not closed: it gets the reason and the name question again.
    EXPECT_TRUE(twin.until("Alice is already playing.\r\nWhat is your name?\r\n"))
        << twin.received();
    EXPECT_NE(host.log().find("refused"), NPOS) << host.log();
}

TEST(DemoHost, NamesMustBeShortWordsOfLetters) {
    HostProcess host;
    HostClient client(host.port());
    client.until("What is your name?\r\n");
    // These are one letter, a digit among letters, 17 letters (9 + 8), an empty line and a line of
    // spaces. Each gets the same reason and the question again, so one connection serves for the
    // whole list.
    for (const char* name : {"x", "bob2", "seventeenletterss", "", "  "}) {
        SCOPED_TRACE(name);
        client.line(name);
        EXPECT_TRUE(client.until("A name is 2 to 16 letters.\r\nWhat is your name?\r\n"))
            << client.received();
    }
    // With its spaces this line is 18 characters long, so it can pass only when the spaces around
    // a name are dropped before it is judged.
    client.line("  sixteenletterss ");
    EXPECT_TRUE(client.until("Password:\r\n")) << client.received();
}

// Letters only, as names must be: "aaa", "aab", ...
std::string letters_for(int number) {
    // Writes the number in base 26 with the last letter as the lowest place: 27 leaves 1 with 1
    // carried, giving "abb". Names stay distinct below 26 * 26 * 26 = 17576, far above the 2000 or
    // so asked for.
    std::string name(3, 'a');
    for (int place = 2; place >= 0; --place, number /= 26) {
        name[static_cast<std::size_t>(place)] = static_cast<char>('a' + number % 26);
    }
    return name;
}

// Makes characters until the host refuses a new one, then checks that an early one can still be
// played. The loop's limit keeps the test finite on a host that never refuses.
TEST(DemoHost, RemembersABoundedNumberOfCharacters) {
    HostProcess host;
    int made = 0;
    bool refused = false;
    // Each its own connection, which quits: only the remembered names stay.
    for (; made <= 2000 && !refused; ++made) {
        HostClient client(host.port());
        client.until("What is your name?\r\n");
        client.line("new" + letters_for(made));
        // The first line after the name tells the two cases apart: a new character is offered, or
        // the host will make no more.
        std::optional<std::string> reply = client.until("\r\n");
        ASSERT_TRUE(reply) << made;
        refused = *reply == "No more new characters; play one made before.\r\n";
        if (!refused) {
            EXPECT_EQ(*reply, "A new character. Choose a password.\r\n");
            client.send("pw\r\nquit\r\n");
            // Waiting for the close keeps the connections from piling up, so the limit met here is
            // the one on names and not the one on open connections.
            ASSERT_TRUE(client.until_end()) << made;
        }
    }
    ASSERT_TRUE(refused) << "characters made without bound";
    // The counter also goes up after the refused try, so 100 here means at least 99 characters
    // were made.
    EXPECT_GE(made, 100);
    // The very first name must not have been dropped to make room for later ones.
    HostClient known = logged_in(host.port(), "new" + letters_for(0));
    known.line("score");
    EXPECT_TRUE(known.until("HP: 100/100\r\n"));
}

TEST(DemoHost, WalksBetweenRoomsByEveryFormOfTheDirections) {
    HostProcess host;
    HostClient alice = logged_in(host.port(), "alice");
    struct Step {
        const char* command;
        const char* arrives;  // the room's name, or what the host says instead
    };
    // The order matters, since each step starts in the room where the one before ended: north
    // enters the inn, a second n finds no way on, and s returns to the square. Short and long
    // forms, upper case and spaces around a command are mixed in.
    const Step steps[] = {
        {"north", "The Old Inn\r\n"},    {"n", "You can't go that way.\r\n"},
        {"s", "Village Square\r\n"},     {"east", "Market Street\r\n"},
        {"n", "The Bakery\r\n"},         {"SOUTH", "Market Street\r\n"},
        {"w", "Village Square\r\n"},     {"west", "The Temple\r\n"},
        {"e", "Village Square\r\n"},     {"south", "South Gate\r\n"},
        {"s", "The Meadow\r\n"},         {"look", "The Meadow\r\n"},
        {"l", "The Meadow\r\n"},         {"east", "You can't go that way.\r\n"},
        {"  north  ", "South Gate\r\n"}, {"n", "Village Square\r\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        alice.line(step.command);
        std::optional<std::string> reply = alice.until(step.arrives);
        ASSERT_TRUE(reply) << alice.received();
        // The reply ends with the expected text, so this is where that text begins. The byte
        // before it must be a line end, or there must be none, so that a room's name inside a
        // sentence does not count as arriving.
        std::size_t start = reply->size() - std::strlen(step.arrives);
        EXPECT_TRUE(start == 0 || (*reply)[start - 1] == '\n') << "not a line: " << *reply;
    }
    // Reads the rest of the last arrival first; otherwise its exits line could be taken for part
    // of the answer to the look below.
    ASSERT_TRUE(alice.until("Exits: north, east, south, west.\r\n"));  // the square, entered
    alice.line("look");
    std::optional<std::string> square = alice.until("\r\nExits: north, east, south, west.\r\n");
    EXPECT_TRUE(has(square, "Village Square\r\nA cobbled square")) << alice.received();
    alice.line("dance");
    EXPECT_TRUE(alice.until("Huh? Type help for the commands.\r\n"));
    // Lines end with CR LF, LF or CR alone.
    alice.send("score\nscore\rscore\r\nwho\n");
    // The reads go in order, so three scores must be answered before the who. The && stops at the
    // first reply that is missing.
    EXPECT_TRUE(alice.until("HP: ") && alice.until("HP: ") && alice.until("HP: ") &&
                alice.until("1 player online.\r\n"))
        << alice.received();
}

// Two players share the square while a third stands in the inn, so what is said in a room can be
// told from what is sent to one person.
TEST(DemoHost, SayIsHeardInTheRoomOnlyAndTellReachesAnyone) {
    HostProcess host;
    HostClient alice = logged_in(host.port(), "alice");
    HostClient bob = logged_in(host.port(), "bob");
    HostClient carol = logged_in(host.port(), "carol");
    EXPECT_TRUE(alice.until("Bob enters the game.\r\n"));
    carol.line("north");
    ASSERT_TRUE(carol.until("The Old Inn"));
    // Bob seeing her leave puts Carol out of the square before Alice speaks; otherwise she might
    // rightly hear it.
    EXPECT_TRUE(bob.until("Carol leaves north.\r\n")) << bob.received();

    // The two spaces inside the text must arrive as typed, both in the speaker's echo and at the
    // listener.
    alice.line("say hello  all");
    EXPECT_TRUE(alice.until("You say: hello  all\r\n")) << alice.received();
    EXPECT_TRUE(bob.until("Alice says: hello  all\r\n")) << bob.received();
    // Carol's score comes after anything the say would have sent her.
    carol.line("score");
    std::optional<std::string> carolGot = carol.until(" ticks\r\n");
    ASSERT_TRUE(carolGot);
    // The score's reply marks how far to look: had the words been sent to her, they would stand
    // before it in the same stream.
    EXPECT_EQ(carolGot->find("hello"), NPOS) << *carolGot;

    alice.line("tell carol meet me at the inn");
    EXPECT_TRUE(alice.until("You tell Carol: meet me at the inn\r\n")) << alice.received();
    EXPECT_TRUE(carol.until("Alice tells you: meet me at the inn\r\n")) << carol.received();
    // A name nobody plays is repeated as typed, while a tell without words and a say without words
    // each get a question of their own.
    alice.line("tell zed hi");
    EXPECT_TRUE(alice.until("No one called zed is playing.\r\n")) << alice.received();
    alice.line("tell carol");
    EXPECT_TRUE(alice.until("Tell whom what?\r\n"));
    alice.line("say");
    EXPECT_TRUE(alice.until("Say what?\r\n"));

    bob.line("who");
    std::optional<std::string> who = bob.until(" online.\r\n");
    ASSERT_TRUE(who);
    // One unbroken text checks the layout, the order of the names, the room that each stands in
    // and the plural in the count.
    EXPECT_TRUE(has(who,
                    "Players:\r\n  Alice (Village Square)\r\n  Bob (Village Square)\r\n"
                    "  Carol (The Old Inn)\r\n3 players online.\r\n"))
        << *who;
}

TEST(DemoHost, ServesManyPlayersAtOnce) {
    HostProcess host;
    std::vector<HostClient> players;
    const int many = 40;
    for (int i = 0; i < many; ++i) {
        players.emplace_back(host.port());
    }
    // Everyone's answers go out before anyone's replies are read.
    for (int i = 0; i < many; ++i) {
        // Names differ in two letters: player 0 is "playeraa" and player 27 is "playerbb", so the
        // 40 do not collide. Name and password go out together, which means the host must keep the
        // second line until it asks for it.
        players[i].send("player" + std::string(1, static_cast<char>('a' + i % 26)) +
                        std::string(1, static_cast<char>('a' + i / 26)) + "\r\npw\r\n");
    }
    // Reading every welcome before the who below makes sure that all 40 are in the game when they
    // are counted.
    for (HostClient& player : players) {
        EXPECT_TRUE(player.until("Welcome, Player")) << player.received();
    }
    players[7].line("who");
    // The line end in front keeps a larger number that ends in 40 from matching.
    EXPECT_TRUE(players[7].until("\r\n40 players online.\r\n")) << players[7].received();
}

TEST(DemoHost, RefusesConnectionsBeyondItsBoundAndServesThoseIn) {
    HostProcess host;
    std::vector<HostClient> clients;
    for (int i = 0; i < 100; ++i) {
        clients.emplace_back(host.port());
        // Waiting for the question shows that this connection was taken in before the next is
        // opened, so the one refused later is surely the one beyond the hundred.
        ASSERT_TRUE(clients.back().until("What is your name?\r\n")) << i;
    }
    HostClient extra(host.port());
    EXPECT_TRUE(extra.until("The realm is full; try again later.\r\n")) << extra.received();
    // The refused connection is told why and then closed, rather than left waiting for a place.
    EXPECT_TRUE(extra.until_end());
    // The first and the last connection taken in must both still be served after the refusal.
    clients.front().send("amy\r\npw\r\n");
    clients.back().send("zoe\r\npw\r\n");
    EXPECT_TRUE(clients.front().until("Welcome, Amy.\r\n"));
    EXPECT_TRUE(clients.back().until("Welcome, Zoe.\r\n"));
    // A place comes free once the host has seen Zoe's connection close.
    clients.pop_back();
    // Amy's view of Zoe leaving is the sign that the host has handled the close. Connecting
    // earlier could still find the realm full.
    ASSERT_TRUE(clients.front().until("Zoe leaves the game.\r\n")) << clients.front().received();
    HostClient later = logged_in(host.port(), "yann");
    later.line("who");
    // Amy and Yann are counted; the other 98 connections are still at the name question and are
    // not players.
    EXPECT_TRUE(later.until("2 players online.\r\n")) << later.received();
}

// Seen by one player over a run of ticks in the rat's meadow.
std::string events_with_seed(const char* seed) {
    // Each call starts a host of its own, so no state is carried between runs. With --tick 0 the
    // events depend on the commands sent and not on how fast the test runs.
    HostProcess host({"--tick", "0", "--seed", seed});
    HostClient alice = logged_in(host.port(), "alice");
    alice.send("s\r\ns\r\n");
    std::string seen;
    for (int tick = 0; tick < 60; ++tick) {
        seen += one_tick(alice).value_or("(nothing)");
    }
    return seen;
}

TEST(DemoHost, TheSameSeedGivesTheSameEvents) {
    std::string first = events_with_seed("3");
    // A bite must be among the events; without one, two uneventful runs would be equal and prove
    // little about the seed.
    EXPECT_NE(first.find("The giant rat bites you."), NPOS) << first;
    EXPECT_EQ(events_with_seed("3"), first);
    // Another seed must change the run, which shows that the number given is really used.
    EXPECT_NE(events_with_seed("4"), first);
}

// Follows the bread from the five loaves at the start down to none, and then to the baker who
// gives more.
TEST(DemoHost, InventoryScoreAndEating) {
    HostProcess host({"--tick", "0"});
    HostClient alice = logged_in(host.port(), "alice");
    alice.line("inventory");
    EXPECT_TRUE(alice.until("You are carrying:\r\n  5 loaves of bread\r\n")) << alice.received();
    alice.line("eat");
    EXPECT_TRUE(alice.until("You eat a loaf of bread.\r\nYou are full.\r\n")) << alice.received();
    alice.line("score");
    std::optional<std::string> score = alice.until(" ticks\r\n");
    // One loaf of the five is gone and the age is still 0, so eating does not make time pass here.
    EXPECT_TRUE(has(score, "Alice\r\nHP: 100/100\r\nBread: 4\r\nHunger: fed\r\nAge: 0 ticks\r\n"))
        << alice.received();
    // These four and the one eaten above use up the five loaves, so the next eat must find
    // nothing.
    for (int i = 0; i < 4; ++i) {
        alice.line("eat");
    }
    alice.line("eat");
    EXPECT_TRUE(alice.until("You have nothing to eat.")) << alice.received();
    alice.line("i");
    // The sword now follows the heading directly: the line for bread is left out at zero, not
    // shown as a count of none.
    EXPECT_TRUE(alice.until("You are carrying:\r\n  a wooden sword\r\n")) << alice.received();
    // The baker gives bread to whoever comes in short of it.
    alice.line("e");
    alice.line("n");
    // From the square, east is Market Street and north of that the bakery. The two reads also
    // check the order: first the room, then the gift.
    EXPECT_TRUE(alice.until("The Bakery\r\n") && alice.until("The baker gives you some bread.\r\n"))
        << alice.received();
}

// Measures the ticks until the first hunger, checks that it is said again while the player does
// not eat, and then that eating starts the same span anew.
TEST(DemoHost, HungerComesBackUntilThePlayerEats) {
    HostProcess host({"--tick", "0", "--seed", "5"});
    HostClient alice = logged_in(host.port(), "alice");
    int firstHunger = 0;
    for (int tick = 1; tick <= 100 && firstHunger == 0; ++tick) {
        std::optional<std::string> brought = one_tick(alice);
        ASSERT_TRUE(brought) << alice.received();
        if (has(brought, "You are hungry.\r\n")) {
            firstHunger = tick;
            EXPECT_TRUE(has(brought, "Hunger: hungry\r\n")) << *brought;
        }
    }
    // Fails both when no hunger came in 100 ticks, which leaves 0, and when it came on the very
    // first tick.
    ASSERT_GT(firstHunger, 1) << alice.received();
    int reminder = 0;
    for (int tick = 1; tick <= 100 && reminder == 0; ++tick) {
        if (has(one_tick(alice), "You are hungry.")) {
            reminder = tick;
        }
    }
    EXPECT_GT(reminder, 0) << "hunger said once only";

    alice.line("eat");
    // This line holds the word "hungry" itself, so it must be read here, before the loop below
    // that allows no such word.
    EXPECT_TRUE(alice.until("You eat a loaf of bread.\r\nYou are no longer hungry.\r\n"))
        << alice.received();
    // As long a rest as after logging in, then hungry again.
    for (int tick = 1; tick < firstHunger; ++tick) {
        std::optional<std::string> brought = one_tick(alice);
        // Looks for the bare word, so it covers the event and also a score that reads "Hunger:
        // hungry". If hunger first came on tick 12, ticks 1 to 11 are checked here and the twelfth
        // after the loop.
        EXPECT_FALSE(has(brought, "hungry")) << "tick " << tick << ": " << brought.value_or("");
    }
    EXPECT_TRUE(has(one_tick(alice), "You are hungry.\r\n")) << alice.received();
}

// No wait is sent before the hunger is expected, so with a tick other than 0 the host must let
// time pass by itself.
TEST(DemoHost, TimedEventsComeByThemselves) {
    HostProcess host({"--tick", "5"});
    HostClient alice = logged_in(host.port(), "alice");
    EXPECT_TRUE(alice.until("You are hungry.\r\n")) << alice.received();
    alice.line("wait");
    EXPECT_TRUE(alice.until("You wait a moment.\r\n")) << alice.received();
}

// Stays in the meadow through two stages: up to the first bite, whose number must agree with the
// score, and then on until the player falls and is restored.
TEST(DemoHost, TheRatBitesAndAFallenPlayerWakesInTheSquare) {
    HostProcess host({"--tick", "0", "--seed", "3"});
    HostClient alice = logged_in(host.port(), "alice");
    alice.line("s");
    alice.line("s");
    std::optional<std::string> meadow = alice.until("The Meadow\r\n");
    ASSERT_TRUE(meadow);
    ASSERT_TRUE(alice.until("A giant rat is here.\r\n")) << alice.received();

    std::string bitten;
    int ticks = 0;
    // Ends at the first bite or after 200 ticks; in the second case the text stays empty and the
    // check after the loop fails.
    while (bitten.empty() && ++ticks <= 200) {
        std::optional<std::string> brought = one_tick(alice);
        ASSERT_TRUE(brought);
        std::size_t bite = brought->find("The giant rat bites you. HP: ");
        if (bite != NPOS) {
            // "The giant rat bites you. " is 25 characters long, so this keeps the rest of the
            // line from "HP: " up to its line end.
            bitten = brought->substr(bite + 25, brought->find("\r\n", bite) - bite - 25);
            // The score after it tells the same.
            EXPECT_TRUE(has(brought, "\r\n" + bitten + "\r\n")) << *brought;
        }
    }
    ASSERT_FALSE(bitten.empty()) << alice.received();
    EXPECT_NE(bitten, "HP: 100/100");

    bool woke = false;
    for (ticks = 0; !woke && ticks < 5000; ++ticks) {
        std::optional<std::string> brought = one_tick(alice);
        ASSERT_TRUE(brought);
        // The fall and the waking must come as two lines in a row, with no other event between
        // them.
        if (has(brought, "You collapse.\r\nYou wake up in the Village Square, restored.\r\n")) {
            woke = true;
            // All within one tick's text: the bite that leaves 0, the square shown after waking,
            // and the score that follows with full health.
            EXPECT_TRUE(has(brought, "HP: 0/100\r\n")) << *brought;
            EXPECT_TRUE(has(brought, "restored.\r\nVillage Square\r\n")) << *brought;
            EXPECT_TRUE(has(brought, "\r\nHP: 100/100\r\n")) << *brought;
        }
    }
    EXPECT_TRUE(woke) << "still standing after " << ticks << " ticks";
}

// Bob stands in the same room to see the notice, and his who then shows that Alice has gone from
// the list as well as from the connection.
TEST(DemoHost, QuitSaysGoodbyeTellsTheRoomAndClosesTheConnection) {
    HostProcess host;
    HostClient alice = logged_in(host.port(), "alice");
    HostClient bob = logged_in(host.port(), "bob");
    alice.line("QUIT");
    EXPECT_TRUE(alice.until("Goodbye, Alice.\r\n")) << alice.received();
    EXPECT_TRUE(alice.until_end());
    // An orderly end, so that the goodbye is not lost on the way.
    EXPECT_FALSE(alice.was_reset());
    EXPECT_TRUE(bob.until("Alice leaves the game.\r\n")) << bob.received();
    bob.line("who");
    EXPECT_TRUE(bob.until("  Bob (Village Square)\r\n1 player online.\r\n")) << bob.received();
    EXPECT_NE(host.log().find("(Alice) quit"), NPOS) << host.log();
}

TEST(DemoHost, BareLfEndsEveryLineWithLfAlone) {
    HostProcess host({"--bare-lf"});
    HostClient alice(host.port());
    EXPECT_TRUE(alice.until("\nWhat is your name?\n")) << alice.received();
    // The answers end in LF alone too, and both are sent before the password question has been
    // read.
    alice.send("alice\npw\n");
    EXPECT_TRUE(alice.until("\nPassword:\n"));
    EXPECT_TRUE(alice.until("Welcome, Alice.\nVillage Square\n")) << alice.received();
    alice.line("score");
    EXPECT_TRUE(alice.until("\nHP: 100/100\n")) << alice.received();
    // Searches all bytes since the connection opened, so a single CR anywhere in the session fails
    // the test.
    EXPECT_EQ(alice.received().find('\r'), NPOS) << alice.received();
}

// --colour: room names, exits and events each in a colour of their own and reset at the line's
// end, everything else as without it; without it no escape byte at all.
TEST(DemoHost, ColourPaintsRoomNamesExitsAndEvents) {
    HostProcess host({"--colour", "--tick", "0", "--seed", "5"});
    HostClient alice = logged_in(host.port(), "alice");
    // The reset comes before the line end, and the description on the next line starts without a
    // colour.
    EXPECT_TRUE(alice.until("\x1b[1;33mVillage Square\x1b[0m\r\nA cobbled square"))
        << alice.received();
    EXPECT_TRUE(alice.until("\r\n\x1b[32mExits: north, east, south, west.\x1b[0m\r\n"))
        << alice.received();
    bool hungry = false;
    for (int tick = 1; tick <= 100 && !hungry; ++tick) {
        // The line ends on both sides show that the colour covers the whole event line and nothing
        // beyond it.
        hungry = has(one_tick(alice), "\r\n\x1b[31mYou are hungry.\x1b[0m\r\n");
    }
    EXPECT_TRUE(hungry) << alice.received();
    alice.line("score");
    // HP follows the line end directly, so no colour code stands in front of it.
    EXPECT_TRUE(alice.until("\r\nHP: ")) << alice.received();

    HostProcess plain({"--tick", "0", "--seed", "5"});
    HostClient bob = logged_in(plain.port(), "bob");
    for (int tick = 1; tick <= 20; ++tick) {
        // The replies are not needed one by one, since the checks below search everything
        // received.
        one_tick(bob);
    }
    // The hunger must have been shown within these 20 ticks, so that the search for escape bytes
    // covers an event as well as the room and its exits.
    EXPECT_NE(bob.received().find("You are hungry.\r\n"), NPOS) << bob.received();
    EXPECT_EQ(bob.received().find('\x1b'), NPOS) << bob.received();
}

// -- With --telnet

using namespace zirt::testing::telnet;

// In the terminal type option the byte 1 is SEND: the host asks the client for its next type.
const std::string TYPE_SEND = sub(TTYPE, "\x01");

// A client that agrees to everything the host offers and asks, as ZIRT answers: the offers and
// requests come first, then the terminal types are asked for until one repeats, and UTF-8.
TEST(DemoHost, TelnetNegotiatesAsRealHostsDoAndLearnsTheClient) {
    HostProcess host({"--telnet"});
    HostClient client(host.port());
    std::string opening =
        cmd(WILL, EOR_OPTION) + cmd(WILL, SGA) + cmd(DO, TTYPE) + cmd(DO, NAWS) + cmd(DO, CHARSET);
    // Comparing the reply with the opening itself shows that nothing at all came before the
    // offers.
    EXPECT_EQ(client.until(opening), opening) << client.received();
    // Before the client's answers are in, the first prompt ends with GA.
    EXPECT_TRUE(client.until("What is your name? " + std::string{IAC, GA})) << client.received();
    // The window size is two 16-bit numbers, high byte first: 0x0050 is 80 columns and 0x0018 is
    // 24 rows. The length 4 is given because the text holds NUL bytes, at which a plain literal
    // would end.
    client.send(cmd(DO, EOR_OPTION) + cmd(DO, SGA) + cmd(WILL, TTYPE) + cmd(WILL, NAWS) +
                sub(NAWS, std::string("\0\x50\0\x18", 4)) + cmd(WILL, CHARSET));
    EXPECT_TRUE(client.until(TYPE_SEND)) << client.received();
    // The byte 1 is a request, and the character after it sets the separator for the names that
    // follow.
    EXPECT_TRUE(client.until(sub(CHARSET, "\x01;UTF-8;ISO-8859-1"))) << client.received();
    client.send(type_is("ZIRT"));
    EXPECT_TRUE(client.until(TYPE_SEND));
    client.send(type_is("xterm-256color"));
    EXPECT_TRUE(client.until(TYPE_SEND));
    client.send(type_is("MTTS 4"));
    EXPECT_TRUE(client.until(TYPE_SEND));
    // The same type a second time tells the host that the list has ended, so it must not ask
    // again. The byte 2 accepts the character set named after it.
    client.send(type_is("MTTS 4") + sub(CHARSET, "\x02UTF-8"));
    client.line("alice");
    // The password is asked with the host's echo on, and the prompt ends with EOR now.
    std::optional<std::string> asked =
        client.until(cmd(WILL, ECHO) + "Password: " + std::string{IAC, EOR});
    ASSERT_TRUE(asked) << client.received();
    EXPECT_EQ(asked->find(TYPE_SEND), NPOS) << "the list had ended";
    client.send(cmd(DO, ECHO));
    client.line("secret");
    // The echo is given back before the welcome, so later commands are shown again at the client.
    EXPECT_TRUE(client.until(cmd(WONT, ECHO) + "\r\nWelcome, Alice.\r\n")) << client.received();
    client.send(cmd(DONT, ECHO));
    client.line("score");
    EXPECT_TRUE(client.until("HP: 100/100\r\n")) << client.received();
    std::string log = host.log();
    // The line end right after the third name shows that the repeated one was not added to the
    // list.
    EXPECT_NE(log.find("terminal types ZIRT, xterm-256color, MTTS 4\n"), NPOS) << log;
    EXPECT_NE(log.find("window 80x24"), NPOS) << log;
    EXPECT_NE(log.find("character set UTF-8"), NPOS) << log;
}

// What the host does not speak it refuses once, however often it is asked; a client that refuses
// EOR gets GA; 255 bytes are doubled both ways.
TEST(DemoHost, TelnetRefusesOnceEndsPromptsWithGaAndDoublesIac) {
    HostProcess host({"--telnet"});
    HostClient client(host.port());
    client.until("What is your name? ");
    std::string asks;
    for (int i = 0; i < 5; ++i) {
        asks += cmd(WILL, GMCP) + cmd(DO, NEW_ENVIRON);
    }
    // The refusal of EOR is sent ahead of the name, so the host knows of it when it ends the
    // password prompt.
    client.send(cmd(DONT, EOR_OPTION) + asks + cmd(WONT, TTYPE) + cmd(WONT, NAWS) +
                cmd(WONT, CHARSET));
    client.line("alice");
    std::optional<std::string> asked =
        client.until(cmd(WILL, ECHO) + "Password: " + std::string{IAC, GA});
    ASSERT_TRUE(asked) << client.received();
    // Five offers and five requests went out, yet each may get one refusal in the whole session.
    // Answering every time could keep two programs replying to each other without end.
    EXPECT_EQ(count(client.received(), cmd(DONT, GMCP)), 1u) << client.received();
    EXPECT_EQ(count(client.received(), cmd(WONT, NEW_ENVIRON)), 1u) << client.received();
    // A client that refused the terminal type option must not be asked for a type.
    EXPECT_EQ(client.received().find(TYPE_SEND), NPOS);
    client.line("pw");
    ASSERT_TRUE(client.until("Welcome, Alice.\r\n")) << client.received();
    // The pair stands for one data byte 0xff. The host must take it as one and double it again in
    // its echo, or a client would read a command there.
    client.send(std::string("say caf") + IAC + IAC + "!\r\n");
    EXPECT_TRUE(client.until("You say: caf\xff\xff!\r\n")) << client.received();
}

// -- With --mccp

const std::string MCCP_START = sub(MCCP2, "");

// What came after the host's start of compression, inflated; nothing before a start.
std::string after_start(const std::string& received) {
    // Works on all bytes received, because a compressed stream can be read only from its
    // beginning. Without a start the result is empty, so plain text is not mistaken for compressed
    // text.
    std::size_t at = received.find(MCCP_START);
    return at == NPOS ? std::string() : inflated(received.substr(at + MCCP_START.size()));
}

// A client that agrees gets all after the start compressed, telnet and colours included; one
// that refuses plays on plain.
TEST(DemoHost, MccpCompressesAllAfterItsStartForAClientThatAgrees) {
    for (bool agrees : {true, false}) {
        SCOPED_TRACE(agrees);
        HostProcess host({"--mccp", "--colour", "--tick", "0"});
        HostClient client(host.port());
        ASSERT_TRUE(client.until(cmd(WILL, MCCP2))) << "--mccp speaks telnet";
        client.send(cmd(agrees ? DO : DONT, MCCP2));
        // Gives the game's text in either case, so the same checks serve the client that agrees
        // and the one that refuses.
        const auto game = [agrees](const std::string& received) {
            return agrees ? after_start(received) : received;
        };
        // The words do not stand readable in the compressed bytes, so the wait tests the inflated
        // whole instead of searching the stream.
        const auto shows = [&](std::string_view text) {
            return client.until_all(
                [&](const std::string& received) { return game(received).find(text) != NPOS; });
        };
        client.line("alice");
        ASSERT_TRUE(shows("Password: ")) << client.received();
        client.line("pw");
        client.line("score");
        ASSERT_TRUE(shows("HP: 100/100\r\n")) << game(client.received());
        const std::string text = game(client.received());
        EXPECT_NE(text.find(cmd(WILL, ECHO) + "Password: "), NPOS) << text;
        EXPECT_NE(text.find("Welcome, Alice.\r\n\x1b[1;33mVillage Square\x1b[0m\r\n"), NPOS)
            << text;
        // Compares two truths: the welcome must be missing from the raw bytes when the client
        // agreed, and present in them when it refused. The log check below works the same way.
        EXPECT_EQ(client.received().find("Welcome, Alice.") == NPOS, agrees) << "sent plain";
        EXPECT_EQ(host.log().find(": compressing") != NPOS, agrees) << host.log();
    }
}

// The flood comes compressed to its exact size, at a fraction of it on the wire.
TEST(DemoHost, MccpCompressesTheFloodToo) {
    HostProcess host({"--mccp", "--flood", "1", "--tick", "0"});
    HostClient client(host.port());
    ASSERT_TRUE(client.until(cmd(WILL, MCCP2)));
    client.send(cmd(DO, MCCP2) + "alice\r\npw\r\n");
    // The marker is looked for in the inflated text, so the wait ends when the flood has come
    // through whole.
    ASSERT_TRUE(client.until_all([](const std::string& received) {
        return after_start(received).find("\r\nEND-OF-STREAM\r\n") != NPOS;
    })) << client.received().size()
        << " bytes received";
    const std::string text = after_start(client.received());
    // "Welcome, Alice." and its line end are 17 characters, so this is where the flood begins. If
    // the welcome is missing, NPOS + 17 wraps round to 16, the value that the check below rules
    // out.
    const std::size_t from = text.find("Welcome, Alice.\r\n") + 17;
    const std::size_t end = text.find("END-OF-STREAM\r\n");
    ASSERT_NE(from, NPOS + 17) << text.substr(0, 500);
    // The line end of the flood's last line counts towards the size; the marker does not.
    EXPECT_EQ(end - from, 1024u * 1024u);
    EXPECT_LT(client.received().size(), 1024u * 1024u / 3);
}

// Runs with both kinds of line end, since the promised size has to come out exact with line ends
// of two bytes and of one.
TEST(DemoHost, FloodSendsExactlyTheSizeAskedThenEndOfStreamThenPlaysOn) {
    struct Case {
        std::vector<std::string> options;
        std::string lineEnd;
    };
    for (const Case& test :
         {Case{{"--flood", "1"}, "\r\n"}, Case{{"--flood", "2", "--bare-lf"}, "\n"}}) {
        SCOPED_TRACE(test.lineEnd.size());
        HostProcess host(test.options);
        HostClient alice(host.port());
        alice.until("What is your name?");
        // The score is typed ahead, before the flood starts, and must be kept and answered once
        // the player is in the world.
        alice.send("alice" + test.lineEnd + "pw" + test.lineEnd + "score" + test.lineEnd);
        ASSERT_TRUE(alice.until("Welcome, Alice." + test.lineEnd));
        std::optional<std::string> flood =
            alice.until(test.lineEnd + "END-OF-STREAM" + test.lineEnd);
        ASSERT_TRUE(flood) << alice.received().size() << " bytes received";
        std::size_t megabytes = std::stoul(test.options[1]);
        // "END-OF-STREAM" is 13 characters. It is cut off with its own line end, while the line
        // end before it stays, since it belongs to the flood's last line.
        std::string lines = flood->substr(0, flood->size() - 13 - test.lineEnd.size());
        EXPECT_EQ(lines.size(), megabytes * 1024 * 1024);
        if (test.lineEnd == "\n") {
            EXPECT_EQ(lines.find('\r'), NPOS);
        } else {
            EXPECT_TRUE(ends_lines_with_cr_lf(lines));
        }
        // The size must be met with a complete last line, not by stopping in the middle of one.
        EXPECT_EQ(lines.substr(lines.size() - test.lineEnd.size()), test.lineEnd);
        // The flood has to be made of lines like the game's own, not of filler alone.
        EXPECT_GT(count(lines, "The giant rat bites "), 100u);
        // The player enters the world after the flood, and what was typed meanwhile is answered.
        EXPECT_TRUE(alice.until("Village Square" + test.lineEnd))
            << alice.received().substr(0, 200);
        EXPECT_TRUE(alice.until("HP: 100/100" + test.lineEnd));
        EXPECT_NE(host.log().find("flooded with"), NPOS) << host.log();
    }
}

TEST(DemoHost, LongLinesControlBytesAndBinaryGetRepliesAndNoCrash) {
    HostProcess host;
    HostClient alice(host.port());
    alice.until("What is your name?\r\n");
    struct Case {
        const char* what;
        std::string bytes;
        const char* reply;
    };
    std::string binary;
    std::uint64_t state = 12345;
    for (int i = 0; i < 65536; ++i) {
        // A fixed start makes the same bytes in each run, so a failure can be repeated. The
        // multiplication wraps in unsigned arithmetic, and the highest 8 bits are taken as the
        // byte.
        state = state * 6364136223846793005u + 1442695040888963407u;
        binary += static_cast<char>(state >> 56);
    }
    // The bound is 1024 characters, so 1025 is the shortest line refused. The text with the NUL
    // gives its length of 8, as a plain literal would end at that byte.
    const Case cases[] = {
        {"just over the bound", std::string(1025, 'x') + "\r\n", "Line too long.\r\n"},
        {"far over the bound, no line end for long", std::string(1024 * 1024, 'y') + "\r\n",
         "Line too long.\r\n"},
        {"a NUL", std::string("ali\0ce\r\n", 8),
         "Control characters are not allowed; line ignored.\r\n"},
        {"an escape", "\x1b[31mred\r\n", "Control characters are not allowed; line ignored.\r\n"},
    };
    // The same lines are sent at the name question and again in the game, as both must refuse them
    // in the same words.
    for (bool playing : {false, true}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(test.what) + (playing ? ", playing" : ", at the name"));
            alice.send(test.bytes);
            std::optional<std::string> reply = alice.until(test.reply);
            ASSERT_TRUE(reply) << alice.received().substr(0, 500);
            // The whole reply must be the refusal: one for each line, with nothing left over from
            // the case before.
            EXPECT_EQ(*reply, test.reply);
        }
        if (!playing) {
            // A line of exactly the bound is taken.
            alice.line(std::string(1024, 'z'));
            // This answer judges the name and not the line, which shows that 1024 characters got
            // past the line's own bound.
            EXPECT_TRUE(alice.until("A name is 2 to 16 letters.\r\n"));
            alice.send("alice\r\npw\r\n");
            ASSERT_TRUE(alice.until("Welcome, Alice.\r\n"));
            // Reads to the end of the room's text, so that the first reply of the next round holds
            // nothing else.
            ASSERT_TRUE(alice.until("Exits: north, east, south, west.\r\n"));
        }
    }
    // Whatever random bytes do, the host answers the next line and serves others.
    alice.send(binary);
    // The line end in front closes whatever unfinished line the random bytes left, so the score is
    // read as a command of its own.
    alice.send("\r\nscore\r\n");
    EXPECT_TRUE(alice.until("HP: 100/100\r\n")) << alice.received().size();
    HostClient bob = logged_in(host.port(), "bob");
    bob.line("who");
    EXPECT_TRUE(bob.until("2 players online.\r\n")) << bob.received();
    EXPECT_TRUE(host.running());
}

TEST(DemoHost, AClientThatStopsReadingIsDroppedWhileOthersPlayOn) {
    HostProcess host;
    HostClient stuck = logged_in(host.port(), "stuck", "pw", 4096);
    HostClient bob = logged_in(host.port(), "bob");
    ASSERT_TRUE(stuck.until("Bob enters the game."));
    // Stuck reads no more from here; what Bob says to the room piles up for it.
    std::string words(900, 'w');
    bool dropped = false;
    // Each line sends Stuck "Bob says: ", 900 letters and a line end, 912 bytes in all, so the
    // limit allows about 2.7 million bytes to pile up before the test gives up.
    for (int said = 0; said < 3000 && !dropped; ++said) {
        bob.line("say " + words);
        // Bob waits for his own echo before speaking again, so a host that blocks on the stuck
        // client fails here at once.
        std::optional<std::string> echo = bob.until("You say: " + words + "\r\n");
        ASSERT_TRUE(echo) << "Bob was held up after " << said << " lines";
        // The notice comes in Bob's stream, either before this echo or in the reply read in the
        // next round.
        dropped = has(echo, "Stuck leaves the game.\r\n");
    }
    ASSERT_TRUE(dropped) << host.log();
    EXPECT_NE(host.log().find("(Stuck) dropped: not reading"), NPOS) << host.log();
    bob.line("who");
    EXPECT_TRUE(bob.until("  Bob (Village Square)\r\n1 player online.\r\n")) << bob.received();
    // The dropped client reads again only now, and must find the end of its connection after
    // whatever was still on its way.
    EXPECT_TRUE(stuck.until_end());
}

// Each signal gets a fresh host with one player in the game and one connection still at the name
// question, as both must be closed.
TEST(DemoHost, StopsCleanlyOnSigtermAndSigint) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        HostProcess host;
        HostClient alice = logged_in(host.port(), "alice");
        HostClient waiting(host.port());
        // Makes sure that the host has taken this connection in before the signal is sent.
        ASSERT_TRUE(waiting.until("What is your name?"));
        // The exit status must be 0: the signal is handled as a request to stop and does not kill
        // the process.
        EXPECT_EQ(host.stop(signal), 0) << host.log();
        EXPECT_TRUE(alice.until("The realm is closing. Goodbye.\r\n")) << alice.received();
        EXPECT_TRUE(alice.until_end());
        EXPECT_TRUE(waiting.until_end());
        EXPECT_NE(host.log().find("stopping on signal " + std::to_string(signal)), NPOS)
            << host.log();
    }
}

}  // namespace
}  // namespace zirt::testing
