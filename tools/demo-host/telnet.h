// The host's side of telnet (--telnet), as game hosts speak it: it offers EOR and SGA and asks for
// the terminal type, the window size and the character set when a client connects; it cycles the
// terminal types until one repeats, asks for UTF-8, and refuses anything else once. Prompts end
// with EOR when the client agreed to it, else with GA; the password is asked with the host's echo
// on (WILL ECHO), so that the client shows nothing of it. With compression offered (--mccp) it
// offers MCCP2 too, and starts it when the client agrees.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demo_host {

constexpr std::size_t MOST_SUBNEGOTIATION = 256;
constexpr int MOST_TERMINAL_TYPES = 4;

struct Telnet {
    std::uint8_t phase = 0;
    std::uint8_t verb = 0;
    std::uint8_t subOption = 0;
    std::string sub;  // at most MOST_SUBNEGOTIATION bytes; more is dropped
    bool subCut = false;
    bool eor = false;  // the client takes EOR: prompts end with it
    bool refusedWill[256] = {};
    bool refusedDo[256] = {};
    std::vector<std::string> types;  // the terminal types the client gave, in order
    bool typesDone = false;
    bool offerCompression = false;
    // The client agreed to compression: what is sent after the first compressFrom bytes of this
    // reply (its IAC SB 86 IAC SE and what came before) is to be compressed.
    bool startCompression = false;
    std::size_t compressFrom = 0;
    bool compressing = false;
    int columns = 0;
    int rows = 0;
    std::string charset;
};

// What the host sends a client first.
std::string telnet_opening(bool offerCompression);

// Takes the client's bytes: returns the text in them, appends what the host answers to `reply`
// and what it learnt, to log, to `notes`.
std::string telnet_input(Telnet& telnet, std::string_view bytes, std::string& reply,
                         std::vector<std::string>& notes);

// The host's text with each 255 byte doubled.
std::string telnet_escape(std::string_view text);

// A prompt's end: IAC EOR when the client took EOR, else IAC GA.
std::string telnet_prompt_end(const Telnet& telnet);
std::string telnet_hide_input();  // IAC WILL ECHO
std::string telnet_show_input();  // IAC WONT ECHO

}  // namespace demo_host
