/*
 * Splits a client's telnet stream into game text and negotiation, and builds the byte sequences
 * the host sends. telnet_input feeds a state machine one byte at a time; its phase, verb and
 * half-read subnegotiation live in the Telnet struct, so a command may be cut anywhere between two
 * calls. Complete option commands go to client_offers or client_asks, complete subnegotiations to
 * end_subnegotiation. These append answers to reply and log lines to notes, and leave the sending
 * to the caller.
 */
#include "telnet.h"

namespace demo_host {
namespace {

constexpr char IAC = '\xff';
constexpr char DONT = '\xfe';
constexpr char DO = '\xfd';
constexpr char WONT = '\xfc';
constexpr char WILL = '\xfb';
constexpr char SB = '\xfa';
constexpr char GA = '\xf9';
constexpr char SE = '\xf0';
constexpr char EOR = '\xef';

constexpr char OPT_ECHO = 1;
constexpr char OPT_SGA = 3;
constexpr char OPT_TTYPE = 24;
constexpr char OPT_EOR = 25;
constexpr char OPT_NAWS = 31;
constexpr char OPT_CHARSET = 42;
constexpr char OPT_MCCP2 = 86;

constexpr char TTYPE_IS = 0;
constexpr char TTYPE_SEND = 1;
constexpr char CHARSET_REQUEST = 1;
constexpr char CHARSET_ACCEPTED = 2;
constexpr char CHARSET_REJECTED = 3;

// Kept in Telnet::phase, which starts at 0, so TEXT has to stay first.
enum Phase : std::uint8_t { TEXT, COMMAND, OPTION, SUB_OPTION, SUB_DATA, SUB_COMMAND };

std::string command(char verb, char option) {
    return {IAC, verb, option};
}

// The data goes in as it is: a 255 byte in it would have to be doubled by the caller, or the
// client would take it for a command.
std::string subnegotiation(char option, std::string_view data) {
    return std::string{IAC, SB, option} + std::string(data) + std::string{IAC, SE};
}

// Where char is signed, option 200 is a negative number; the cast brings it back into 0 to 255,
// the range of the refusal tables.
std::uint8_t index_of(char option) {
    return static_cast<std::uint8_t>(option);
}

// What the host asked the client to do (DO) and offers to do itself (WILL).
bool asked_of_client(char option) {
    return option == OPT_TTYPE || option == OPT_NAWS || option == OPT_CHARSET;
}

bool offered_by_host(char option) {
    return option == OPT_EOR || option == OPT_SGA || option == OPT_ECHO;
}

// The client's WILL and WONT. Agreeing to what the host asked starts its subnegotiation; an offer
// the host did not ask for is refused once.
void client_offers(Telnet& telnet, char option, bool on, std::string& reply) {
    if (!on) {
        return;  // a refusal of what the host asked, or nothing the host had
    }
    if (!asked_of_client(option)) {
        // One refusal for each option, so that a client repeating its offer cannot draw an endless
        // exchange of answers.
        if (!telnet.refusedWill[index_of(option)]) {
            telnet.refusedWill[index_of(option)] = true;
            reply += command(DONT, option);
        }
        return;
    }
    // Once a type is known, a repeated WILL does not start the cycle again.
    if (option == OPT_TTYPE && telnet.types.empty()) {
        reply += subnegotiation(OPT_TTYPE, std::string(1, TTYPE_SEND));
    } else if (option == OPT_CHARSET && telnet.charset.empty()) {
        reply += subnegotiation(OPT_CHARSET, std::string(1, CHARSET_REQUEST) + ";UTF-8;ISO-8859-1");
    }
}

// The client's DO and DONT: to what the host offered they are the answer; anything else is
// refused once.
void client_asks(Telnet& telnet, char option, bool on, std::string& reply) {
    if (option == OPT_MCCP2 && telnet.offerCompression) {
        // Both flags are tested because a second DO may come before compression runs; a second
        // start marker would then be sent inside the compressed stream.
        if (on && !telnet.compressing && !telnet.startCompression) {
            reply += subnegotiation(OPT_MCCP2, "");
            telnet.startCompression = true;
            // Taken right after the marker is appended: with 3 bytes already in reply, the 5-byte
            // marker makes this 8, and answers added later in the same reply fall in the
            // compressed part.
            telnet.compressFrom = reply.size();
        }
        return;
    }
    // Nothing is sent back here, since answering an answer could go on forever. Only EOR has a
    // lasting effect: a later DONT returns the prompts to GA.
    if (offered_by_host(option)) {
        if (option == OPT_EOR) {
            telnet.eor = on;
        }
        return;
    }
    if (on && !telnet.refusedDo[index_of(option)]) {
        telnet.refusedDo[index_of(option)] = true;
        reply += command(WONT, option);
    }
}

std::string type_list(const std::vector<std::string>& types) {
    std::string list;
    for (const std::string& type : types) {
        list += (list.empty() ? "" : ", ") + type;
    }
    return list;
}

// Terminal types are asked for until one comes twice (the client's list has ended) or the host
// has enough of them.
void take_terminal_type(Telnet& telnet, std::string_view name, std::string& reply,
                        std::vector<std::string>& notes) {
    if (telnet.typesDone) {
        return;
    }
    // Only the previous name is compared. A, B, B ends the cycle with two types kept; A, B, A, B
    // is ended by the limit of four, with all four listed.
    bool repeated = !telnet.types.empty() && telnet.types.back() == name;
    if (!repeated) {
        telnet.types.emplace_back(name);
    }
    if (repeated || static_cast<int>(telnet.types.size()) >= MOST_TERMINAL_TYPES) {
        telnet.typesDone = true;
        notes.push_back("terminal types " + type_list(telnet.types));
    } else {
        reply += subnegotiation(OPT_TTYPE, std::string(1, TTYPE_SEND));
    }
}

void end_subnegotiation(Telnet& telnet, std::string& reply, std::vector<std::string>& notes) {
    const std::string& data = telnet.sub;
    // A subnegotiation that overflowed is dropped whole, as its kept part could pass for a
    // complete answer. The empty test also guards data[0] below.
    if (telnet.subCut || data.empty()) {
        return;
    }
    if (telnet.subOption == OPT_TTYPE && data[0] == TTYPE_IS) {
        take_terminal_type(telnet, std::string_view(data).substr(1), reply, notes);
    } else if (telnet.subOption == OPT_NAWS && data.size() == 4) {
        // High byte first, and unsigned so that bytes from 128 up do not turn negative: 1, 44, 0,
        // 50 gives 300 columns and 50 rows. Doubled 255 bytes are already single here, so the size
        // test counts real bytes.
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
        telnet.columns = byte(0) << 8 | byte(1);
        telnet.rows = byte(2) << 8 | byte(3);
        notes.push_back("window " + std::to_string(telnet.columns) + "x" +
                        std::to_string(telnet.rows));
    } else if (telnet.subOption == OPT_CHARSET && data[0] == CHARSET_ACCEPTED) {
        telnet.charset = data.substr(1);
        notes.push_back("character set " + telnet.charset);
    } else if (telnet.subOption == OPT_CHARSET && data[0] == CHARSET_REJECTED) {
        notes.push_back("character set refused");
    }
}

// The 256th byte still fits; the 257th sets subCut, which makes end_subnegotiation ignore the
// whole.
void keep(Telnet& telnet, char byte) {
    if (telnet.sub.size() < MOST_SUBNEGOTIATION) {
        telnet.sub += byte;
    } else {
        telnet.subCut = true;
    }
}

}  // namespace

// ECHO is left out, because it is offered only while a password is typed.
std::string telnet_opening(bool offerCompression) {
    return command(WILL, OPT_EOR) + command(WILL, OPT_SGA) + command(DO, OPT_TTYPE) +
           command(DO, OPT_NAWS) + command(DO, OPT_CHARSET) +
           (offerCompression ? command(WILL, OPT_MCCP2) : "");
}

std::string telnet_input(Telnet& telnet, std::string_view bytes, std::string& reply,
                         std::vector<std::string>& notes) {
    std::string text;
    for (char byte : bytes) {
        switch (telnet.phase) {
            case TEXT:
                if (byte == IAC) {
                    telnet.phase = COMMAND;
                } else if (byte != '\0') {  // CR NUL is a bare CR
                    text += byte;
                }
                break;
            case COMMAND:
                // Set first, so that a two-byte command with no branch below is swallowed and text
                // resumes after it.
                telnet.phase = TEXT;
                if (byte == IAC) {
                    // A doubled IAC is one 255 byte of text.
                    text += byte;
                } else if (byte == WILL || byte == WONT || byte == DO || byte == DONT) {
                    telnet.verb = static_cast<std::uint8_t>(byte);
                    telnet.phase = OPTION;
                } else if (byte == SB) {
                    telnet.phase = SUB_OPTION;
                }
                break;
            case OPTION:
                telnet.phase = TEXT;
                if (telnet.verb == index_of(WILL) || telnet.verb == index_of(WONT)) {
                    client_offers(telnet, byte, telnet.verb == index_of(WILL), reply);
                } else {
                    client_asks(telnet, byte, telnet.verb == index_of(DO), reply);
                }
                break;
            case SUB_OPTION:
                telnet.subOption = static_cast<std::uint8_t>(byte);
                // Cleared at the start rather than at the end, so nothing of an earlier or
                // abandoned subnegotiation can mix into this one.
                telnet.sub.clear();
                telnet.subCut = false;
                telnet.phase = SUB_DATA;
                break;
            case SUB_DATA:
                if (byte == IAC) {
                    telnet.phase = SUB_COMMAND;
                } else {
                    keep(telnet, byte);
                }
                break;
            default:  // SUB_COMMAND
                if (byte == IAC) {
                    keep(telnet, byte);
                    telnet.phase = SUB_DATA;
                } else {
                    // Any byte but SE abandons the subnegotiation, and that byte is consumed too.
                    telnet.phase = TEXT;
                    if (byte == SE) {
                        end_subnegotiation(telnet, reply, notes);
                    }
                }
                break;
        }
    }
    return text;
}

// For text only: commands passed through here would have their own IAC doubled and reach the
// client as data.
std::string telnet_escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char byte : text) {
        escaped += byte;
        if (byte == IAC) {
            escaped += byte;
        }
    }
    return escaped;
}

std::string telnet_prompt_end(const Telnet& telnet) {
    return {IAC, telnet.eor ? EOR : GA};
}

// The client's DO or DONT in answer ends in client_asks, which knows ECHO as the host's offer and
// sends no refusal.
std::string telnet_hide_input() {
    return command(WILL, OPT_ECHO);
}

std::string telnet_show_input() {
    return command(WONT, OPT_ECHO);
}

}  // namespace demo_host
