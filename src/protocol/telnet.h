// Telnet as game hosts speak it: a decoder that takes the host's bytes as they are read and gives
// back the plain text, the answers to send to the host and what the host asked of the program.
// It calls nothing outside itself; its state is one fixed-size plain struct per connection, and a
// command or subnegotiation cut by the end of a read is completed by the next one.
//
// The program supports SGA both ways, the host's ECHO (it echoes, typically for a password), EOR
// and, when allowed, MCCP2 (compression, protocol/mccp.h), and on its own side TTYPE, NAWS and
// CHARSET (UTF-8 only). Every other option is refused once: a repeated request for it gets no
// second refusal, so no two ends can keep refusing each other. The program never starts a
// negotiation itself, so of RFC 1143's states only NO and YES occur: an answer goes out only when
// a request changes an option's state, and an acknowledgement, which changes nothing, is never
// answered.
//
// The text keeps the host's bytes but the commands: IAC IAC is one 255 byte, NUL bytes go (CR NUL
// is telnet's bare CR), and a prompt mark (GA or EOR after text that does not end with a line end)
// stands in it as a NUL byte, TELNET_PROMPT_MARK. The text is never longer than the input.
#pragma once

#include <cstdint>

inline constexpr char TELNET_PROMPT_MARK = '\0';

inline constexpr int TELNET_SUBNEGOTIATION_SIZE = 256;  // more of one is dropped
inline constexpr int TELNET_TERMINAL_TYPE_SIZE = 41;    // 40 characters and the terminator
inline constexpr int TELNET_ANSWER_SIZE = 512;
// The longest answer one byte of input can make (a TTYPE reply with the longest type).
inline constexpr int TELNET_ANSWER_MOST = 64;

// MTTS flags, sent as the third terminal type ("MTTS 5").
inline constexpr unsigned MTTS_ANSI = 1;
inline constexpr unsigned MTTS_UTF8 = 4;
inline constexpr unsigned MTTS_256_COLOURS = 8;
inline constexpr unsigned MTTS_TRUECOLOUR = 256;

struct TelnetState {
    std::uint8_t phase;         // where in a command the input stands
    std::uint8_t verb;          // WILL, WONT, DO or DONT while its option byte is awaited
    std::uint8_t atLineStart;   // the text so far ends with a line end, or there is none yet
    std::uint8_t typeIndex;     // the next TTYPE reply: the name, the type, then MTTS for good
    std::uint8_t options[256];  // per option: on for us, on for the host, refused either way
    std::uint8_t subOption;
    std::uint8_t subOverflow;
    std::int16_t subLength;
    std::uint8_t sub[TELNET_SUBNEGOTIATION_SIZE];
    char terminalType[TELNET_TERMINAL_TYPE_SIZE];
    unsigned mtts;
    std::int32_t sentColumns;  // the window size last sent, -1 while none was
    std::int32_t sentRows;
    std::uint8_t compressionAllowed;  // the host's offer of MCCP2 is taken
};

// What the host is to be sent, in the order it is to be sent.
struct TelnetAnswers {
    char bytes[TELNET_ANSWER_SIZE];
    int length;
    bool windowSizeWanted;  // NAWS was just agreed: the window's size is to be sent
    // The host's IAC SB 86 IAC SE (with MCCP2 agreed) was the last input consumed: what follows
    // it is compressed. Set only by the decode that stops there.
    bool compressionStarts;
};

struct TelnetResult {
    int consumed;  // input bytes decoded: all of them, unless the answers filled up first
    int produced;  // text bytes written
};

// A fresh state for a new connection. The terminal type is cut to printable ASCII and bounded;
// when none is left, "ANSI" stands for it.
void telnet_start(TelnetState* state, const char* terminalType, unsigned mttsFlags);

// Whether the host's offer of MCCP2 is to be agreed to (off after telnet_start: refused).
void telnet_allow_compression(TelnetState* state, bool allowed);

// Decodes `count` bytes of `input` into `text` (which may be `input` itself: the text is never
// ahead of the input) and appends the answers. Stops early while the answers have no room for
// another TELNET_ANSWER_MOST bytes, right after NAWS was agreed (windowSizeWanted, so that
// the size can follow at once), and right after the start of compression (compressionStarts):
// the caller sends the answers, empties them and goes on with the rest, which in the last case
// is to be inflated first.
TelnetResult telnet_decode(TelnetState* state, const char* input, int count, char* text,
                           TelnetAnswers* answers);

// The output's size in character cells: appends a NAWS report when NAWS is on and the size
// differs from the one last sent. Sizes are cut to 0..65535.
void telnet_window_size(TelnetState* state, int columns, int rows, TelnetAnswers* answers);

// Whether the host has said it echoes (WILL ECHO, agreed, and not taken back).
bool telnet_host_echoes(const TelnetState* state);

// Copies `count` bytes to `out` with every 255 byte doubled, as long as `out` (of `capacity`
// bytes) has room for the next one; returns the input bytes copied, *written the bytes written.
int telnet_escape(const char* input, int count, char* out, int capacity, int* written);
