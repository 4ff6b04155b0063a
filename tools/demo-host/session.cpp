/*
 * Cuts a client's bytes into bounded lines and leads the client from a name through a password
 * into the world. read_lines yields InputLine records; handle_line takes one, acts by
 * session.stage and answers with a Next that tells the caller to read on, start the flood or
 * close. Replies go through send_line and send_prompt into the world's outbox. Passwords, keyed by
 * lower-case name, and players are shared between sessions, so a name found free at first is
 * looked up again after the password and after the flood. greet has to come first, as it asks for
 * the name.
 */
#include "session.h"

#include <cctype>

namespace demo_host {
namespace {

constexpr std::size_t SHORTEST_NAME = 2;
constexpr std::size_t LONGEST_NAME = 16;

// A discarded line adds nothing here, because take_byte pushed its TooLong when the limit was
// passed. afterCr is left alone: read_lines sets it before the call.
void finish_line(LineReader& reader, std::vector<InputLine>& lines) {
    if (reader.discarding) {
        reader.discarding = false;
    } else if (reader.unprintable) {
        lines.push_back({LineKind::Unprintable, {}});
    } else {
        lines.push_back({LineKind::Text, std::move(reader.line)});
    }
    // A moved-from string has no promised content, so it must be cleared before the next line
    // begins.
    reader.line.clear();
    reader.unprintable = false;
}

void take_byte(LineReader& reader, char c, std::vector<InputLine>& lines) {
    if (reader.discarding) {
        return;
    }
    // Tested before the byte is added: 1024 bytes still make a line, and the 1025th reports
    // TooLong and starts the discarding.
    if (reader.line.size() == MAX_LINE) {
        lines.push_back({LineKind::TooLong, {}});
        reader.discarding = true;
        reader.line.clear();
        reader.unprintable = false;
        return;
    }
    // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes; the
    // cast lets UTF-8 text through.
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') {
        c = ' ';
    } else if (byte < 0x20 || byte == 0x7f) {
        reader.unprintable = true;
    }
    reader.line.push_back(c);
}

std::string_view trim(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool valid_name(std::string_view name) {
    if (name.size() < SHORTEST_NAME || name.size() > LONGEST_NAME) {
        return false;
    }
    for (char c : name) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Needs a non-empty name, which valid_name ensures; "aLICE" becomes "Alice".
std::string proper_name(std::string_view name) {
    std::string proper = lower_case(name);
    proper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(proper[0])));
    return proper;
}

Next ask_name(Session& session, World& world) {
    session.stage = Stage::Name;
    session.name.clear();
    send_prompt(world, session.client, "What is your name?");
    return Next::Read;
}

Next refuse_new(Session& session, World& world) {
    send_line(world, session.client, "No more new characters; play one made before.");
    return ask_name(session, world);
}

Next take_name(Session& session, World& world, std::string_view text) {
    std::string_view name = trim(text);
    if (!valid_name(name)) {
        send_line(world, session.client, "A name is 2 to 16 letters.");
        return ask_name(session, world);
    }
    session.name = proper_name(name);
    if (find_player(world, session.name) != nullptr) {
        send_line(world, session.client, session.name + " is already playing.");
        return ask_name(session, world);
    }
    // A known name is let in even when the table is full; a new one needs a free place.
    if (world.passwords.count(lower_case(session.name)) == 0) {
        if (world.passwords.size() >= MOST_CHARACTERS) {
            return refuse_new(session, world);
        }
        send_line(world, session.client, "A new character. Choose a password.");
    }
    hide_input(world, session.client);
    send_prompt(world, session.client, "Password:");
    session.stage = Stage::Password;
    return Next::Read;
}

// The first password given for a name is its password for the rest of the host's run.
Next take_password(Session& session, World& world, const std::string& password, bool flood) {
    // Comes before the checks, so that a refusal or a wrong password also leaves the client with
    // visible input.
    show_input(world, session.client);
    std::string key = lower_case(session.name);
    if (world.passwords.count(key) == 0 && world.passwords.size() >= MOST_CHARACTERS) {
        return refuse_new(session, world);  // the last places went while this one typed
    }
    // try_emplace stores the password if the key is absent and otherwise leaves the old one, so
    // one call both makes a character and finds the password to compare. If two clients choose for
    // the same new name, the first to answer sets it.
    auto [known, added] = world.passwords.try_emplace(key, password);
    if (!added && known->second != password) {
        send_line(world, session.client, "Wrong password.");
        session.stage = Stage::Leaving;
        return Next::Close;
    }
    // Someone may have logged in with the name while this client typed its password.
    if (find_player(world, session.name) != nullptr) {
        send_line(world, session.client, session.name + " is already playing.");
        return ask_name(session, world);
    }
    send_line(world, session.client, "Welcome, " + session.name + ".");
    if (flood) {
        session.stage = Stage::Flood;
        return Next::Flood;
    }
    session.stage = Stage::Playing;
    enter_world(world, session.client, session.name);
    return Next::Read;
}

}  // namespace

void read_lines(LineReader& reader, std::string_view bytes, std::vector<InputLine>& lines) {
    for (char c : bytes) {
        // afterCr lives in the reader, so a CR LF split between two reads still ends one line:
        // "a\r" and then "\nb\r" give "a" and "b".
        if (c == '\n' && reader.afterCr) {
            reader.afterCr = false;
            continue;
        }
        reader.afterCr = c == '\r';
        if (c == '\r' || c == '\n') {
            finish_line(reader, lines);
        } else {
            take_byte(reader, c, lines);
        }
    }
}

void greet(Session& session, World& world) {
    send_line(world, session.client,
              "Welcome to the Demo Realm, a small world to try a client on.");
    send_line(world, session.client,
              "Any name of letters will do; a new one keeps the first password given.");
    ask_name(session, world);
}

Next handle_line(Session& session, World& world, const InputLine& line, bool flood) {
    // The stage is unchanged by a bad line: at the password the client is still expected to give
    // one, with its input hidden.
    if (line.kind == LineKind::TooLong) {
        send_line(world, session.client, "Line too long.");
        return Next::Read;
    }
    if (line.kind == LineKind::Unprintable) {
        send_line(world, session.client, "Control characters are not allowed; line ignored.");
        return Next::Read;
    }
    switch (session.stage) {
        case Stage::Name:
            return take_name(session, world, line.text);
        case Stage::Password:
            return take_password(session, world, line.text, flood);
        case Stage::Playing:
            if (run_command(world, session.client, line.text) == Outcome::Quit) {
                // run_command has already taken the player out of the world; only the connection
                // is left to close.
                session.stage = Stage::Leaving;
                return Next::Close;
            }
            return Next::Read;
        case Stage::Flood:
        case Stage::Leaving:
            break;
    }
    return Next::Read;
}

// Flooded players are not in the world yet, so another client may have taken the name meanwhile.
Next end_flood(Session& session, World& world) {
    // A name lost during the flood ends the connection, where take_password would ask for another
    // name.
    if (find_player(world, session.name) != nullptr) {
        send_line(world, session.client, session.name + " is already playing.");
        session.stage = Stage::Leaving;
        return Next::Close;
    }
    session.stage = Stage::Playing;
    enter_world(world, session.client, session.name);
    return Next::Read;
}

}  // namespace demo_host
