// One client's side of the game: its received bytes cut into bounded lines, and the login that
// stands between a connection and a player in the world.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "world.h"

namespace demo_host {

// The longest line taken from a client, without its line end.
constexpr std::size_t MAX_LINE = 1024;

enum class LineKind { Text, TooLong, Unprintable };

struct InputLine {
    LineKind kind = LineKind::Text;
    std::string text;  // for Text only
};

struct LineReader {
    std::string line;
    bool afterCr = false;      // an LF straight after a CR ends nothing
    bool discarding = false;   // the rest of a line already reported too long
    bool unprintable = false;  // the line holds a control byte
};

// Cuts received bytes into lines ended by CR LF, LF or CR. A line that grows past MAX_LINE is
// reported once, as soon as it does, and the rest of it is dropped; a line with a control byte
// other than TAB is reported instead of passed on.
void read_lines(LineReader& reader, std::string_view bytes, std::vector<InputLine>& lines);

enum class Stage { Name, Password, Flood, Playing, Leaving };

struct Session {
    int client = -1;
    Stage stage = Stage::Name;
    std::string name;
    LineReader reader;
    std::deque<InputLine> pending;  // read, not yet handled (held while a flood runs)
};

// What the server does next with the connection.
enum class Next { Read, Flood, Close };

void greet(Session& session, World& world);
// `flood`: a player who logs in is sent the flood before entering the world.
Next handle_line(Session& session, World& world, const InputLine& line, bool flood);
Next end_flood(Session& session, World& world);

}  // namespace demo_host
