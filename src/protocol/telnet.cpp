#include "protocol/telnet.h"

#include <cstdio>
#include <cstring>

namespace {

// Commands (RFC 854, 885).
constexpr std::uint8_t SE = 240;
constexpr std::uint8_t GA = 249;
constexpr std::uint8_t SB = 250;
constexpr std::uint8_t WILL = 251;
constexpr std::uint8_t WONT = 252;
constexpr std::uint8_t DO = 253;
constexpr std::uint8_t DONT = 254;
constexpr std::uint8_t IAC = 255;
constexpr std::uint8_t EOR = 239;
constexpr std::uint8_t FIRST_COMMAND = 236;  // EOF; below it no byte is a command

// Options.
constexpr std::uint8_t OPT_ECHO = 1;
constexpr std::uint8_t OPT_SGA = 3;
constexpr std::uint8_t OPT_TTYPE = 24;
constexpr std::uint8_t OPT_EOR = 25;
constexpr std::uint8_t OPT_NAWS = 31;
constexpr std::uint8_t OPT_CHARSET = 42;
constexpr std::uint8_t OPT_MCCP2 = 86;

// TTYPE (RFC 1091) and CHARSET (RFC 2066) subnegotiation codes.
constexpr std::uint8_t TTYPE_IS = 0;
constexpr std::uint8_t TTYPE_SEND = 1;
constexpr std::uint8_t CHARSET_REQUEST = 1;
constexpr std::uint8_t CHARSET_ACCEPTED = 2;
constexpr std::uint8_t CHARSET_REJECTED = 3;
constexpr std::uint8_t CHARSET_TTABLE_IS = 4;
constexpr std::uint8_t CHARSET_TTABLE_REJECTED = 5;

// `options` bits.
constexpr std::uint8_t US_ON = 0x01;
constexpr std::uint8_t HIM_ON = 0x02;
constexpr std::uint8_t US_REFUSED = 0x04;
constexpr std::uint8_t HIM_REFUSED = 0x08;

enum Phase : std::uint8_t {
    TEXT,
    COMMAND,      // after IAC
    OPTION,       // after WILL, WONT, DO or DONT
    SUB_OPTION,   // after IAC SB
    SUB_DATA,     // inside a subnegotiation
    SUB_COMMAND,  // after IAC inside a subnegotiation
};

bool supported_for_us(std::uint8_t option) {
    return option == OPT_SGA || option == OPT_TTYPE || option == OPT_NAWS || option == OPT_CHARSET;
}

bool supported_for_host(const TelnetState* state, std::uint8_t option) {
    return option == OPT_ECHO || option == OPT_SGA || option == OPT_EOR || option == OPT_CHARSET ||
           (option == OPT_MCCP2 && state->compressionAllowed);
}

void put(TelnetAnswers* answers, const void* bytes, int count) {
    if (count > TELNET_ANSWER_SIZE - answers->length) {
        return;  // cannot happen while the decoder keeps TELNET_ANSWER_MOST free
    }
    std::memcpy(answers->bytes + answers->length, bytes, static_cast<size_t>(count));
    answers->length += count;
}

void put_command(TelnetAnswers* answers, std::uint8_t verb, std::uint8_t option) {
    const std::uint8_t bytes[] = {IAC, verb, option};
    put(answers, bytes, sizeof bytes);
}

// IAC SB option code <data> IAC SE; the data holds no 255 byte.
void put_subnegotiation(TelnetAnswers* answers, std::uint8_t option, std::uint8_t code,
                        const char* data, int length) {
    const std::uint8_t head[] = {IAC, SB, option, code};
    const std::uint8_t tail[] = {IAC, SE};
    put(answers, head, sizeof head);
    put(answers, data, length);
    put(answers, tail, sizeof tail);
}

// WILL / WONT from the host: about what the host does.
void host_offers(TelnetState* state, std::uint8_t option, bool on, TelnetAnswers* answers) {
    std::uint8_t& flags = state->options[option];
    if (!on) {
        if (flags & HIM_ON) {
            flags &= static_cast<std::uint8_t>(~HIM_ON);
            put_command(answers, DONT, option);
        }
        return;
    }
    if (flags & HIM_ON) {
        return;
    }
    if (supported_for_host(state, option)) {
        flags |= HIM_ON;
        put_command(answers, DO, option);
    } else if (!(flags & HIM_REFUSED)) {
        flags |= HIM_REFUSED;
        put_command(answers, DONT, option);
    }
}

// DO / DONT from the host: about what the program is to do.
void host_asks(TelnetState* state, std::uint8_t option, bool on, TelnetAnswers* answers) {
    std::uint8_t& flags = state->options[option];
    if (!on) {
        if (flags & US_ON) {
            flags &= static_cast<std::uint8_t>(~US_ON);
            put_command(answers, WONT, option);
        }
        return;
    }
    if (flags & US_ON) {
        return;
    }
    if (!supported_for_us(option)) {
        if (!(flags & US_REFUSED)) {
            flags |= US_REFUSED;
            put_command(answers, WONT, option);
        }
        return;
    }
    flags |= US_ON;
    put_command(answers, WILL, option);
    if (option == OPT_TTYPE) {
        state->typeIndex = 0;  // a new agreement starts the list again
    } else if (option == OPT_NAWS) {
        state->sentColumns = state->sentRows = -1;
        answers->windowSizeWanted = true;
    }
}

void send_terminal_type(TelnetState* state, TelnetAnswers* answers) {
    char mtts[16];
    const char* name = "ZIRT";
    if (state->typeIndex == 1) {
        name = state->terminalType;
    } else if (state->typeIndex >= 2) {
        std::snprintf(mtts, sizeof mtts, "MTTS %u", state->mtts);
        name = mtts;
    }
    if (state->typeIndex < 2) {
        ++state->typeIndex;
    }
    put_subnegotiation(answers, OPT_TTYPE, TTYPE_IS, name, static_cast<int>(std::strlen(name)));
}

bool is_utf8_name(const std::uint8_t* name, int length) {
    static const char UTF8[] = "UTF-8";
    if (length != 5) {
        return false;
    }
    for (int i = 0; i < length; ++i) {
        char c = static_cast<char>(name[i]);
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != UTF8[i]) {
            return false;
        }
    }
    return true;
}

// REQUEST [ "[TTABLE]" version ] separator name separator name ...: UTF-8 is accepted, under the
// host's own spelling; anything else is rejected. A request cut by the size bound is rejected.
void answer_charset_request(const TelnetState* state, TelnetAnswers* answers) {
    static const char TTABLE[] = "[TTABLE]";
    const int tableLength = static_cast<int>(sizeof TTABLE) - 1;
    const std::uint8_t* data = state->sub + 1;
    int length = state->subLength - 1;
    if (length >= tableLength + 1 && std::memcmp(data, TTABLE, tableLength) == 0) {
        data += tableLength + 1;  // and its version byte
        length -= tableLength + 1;
    }
    if (length >= 2 && !state->subOverflow) {
        std::uint8_t separator = data[0];
        for (int start = 1; start <= length;) {
            int end = start;
            while (end < length && data[end] != separator) {
                ++end;
            }
            if (is_utf8_name(data + start, end - start)) {
                put_subnegotiation(answers, OPT_CHARSET, CHARSET_ACCEPTED,
                                   reinterpret_cast<const char*>(data + start), end - start);
                return;
            }
            start = end + 1;
        }
    }
    put_subnegotiation(answers, OPT_CHARSET, CHARSET_REJECTED, "", 0);
}

// A whole subnegotiation, answered only for an option that is on. True when it starts
// compression (MCCP2's has no data).
bool end_subnegotiation(TelnetState* state, TelnetAnswers* answers) {
    std::uint8_t flags = state->options[state->subOption];
    if (state->subOption == OPT_MCCP2) {
        return (flags & HIM_ON) != 0;
    }
    if (state->subLength < 1) {
        return false;
    }
    std::uint8_t code = state->sub[0];
    if (state->subOption == OPT_TTYPE && (flags & US_ON) && code == TTYPE_SEND) {
        send_terminal_type(state, answers);
    } else if (state->subOption == OPT_CHARSET && (flags & (US_ON | HIM_ON))) {
        if (code == CHARSET_REQUEST) {
            answer_charset_request(state, answers);
        } else if (code == CHARSET_TTABLE_IS) {
            put_subnegotiation(answers, OPT_CHARSET, CHARSET_TTABLE_REJECTED, "", 0);
        }
    }
    return false;
}

void keep_sub_byte(TelnetState* state, std::uint8_t byte) {
    if (state->subLength < TELNET_SUBNEGOTIATION_SIZE) {
        state->sub[state->subLength++] = byte;
    } else {
        state->subOverflow = 1;
    }
}

// The byte after IAC. IAC IAC is a 255 byte of the text; a byte that is no command at all (a
// host that did not double its 255) is kept as text, its IAC dropped. GA and EOR mark the end of
// a prompt: once, and only after text that does not end a line.
void command(TelnetState* state, std::uint8_t byte, char* text, int* out) {
    state->phase = TEXT;
    switch (byte) {
        case WILL:
        case WONT:
        case DO:
        case DONT:
            state->verb = byte;
            state->phase = OPTION;
            return;
        case SB:
            state->phase = SUB_OPTION;
            return;
        case GA:
        case EOR:
            if (!state->atLineStart) {
                text[(*out)++] = TELNET_PROMPT_MARK;
                state->atLineStart = 1;
            }
            return;
        default:
            break;
    }
    if (byte == IAC || byte < FIRST_COMMAND) {
        text[(*out)++] = static_cast<char>(byte);
        state->atLineStart = 0;
    }
    // NOP, AYT, a stray SE and the other commands do nothing here.
}

void option(TelnetState* state, std::uint8_t byte, TelnetAnswers* answers) {
    state->phase = TEXT;
    if (state->verb == WILL || state->verb == WONT) {
        host_offers(state, byte, state->verb == WILL, answers);
    } else {
        host_asks(state, byte, state->verb == DO, answers);
    }
}

// Inside a subnegotiation, after its IAC: IAC IAC is a 255 byte of it, IAC SE ends it. Any other
// byte ends it unfinished (a host that forgot the SE) and counts as the byte after an IAC. True
// when the subnegotiation started compression.
bool sub_command(TelnetState* state, std::uint8_t byte, char* text, int* out,
                 TelnetAnswers* answers) {
    if (byte == IAC) {
        keep_sub_byte(state, IAC);
        state->phase = SUB_DATA;
    } else if (byte == SE) {
        state->phase = TEXT;
        return end_subnegotiation(state, answers);
    } else {
        command(state, byte, text, out);
    }
    return false;
}

// Whether any of the eight bytes is 0 (or, of ~word, 255).
constexpr bool has_zero_byte(std::uint64_t word) {
    return ((word - 0x0101010101010101u) & ~word & 0x8080808080808080u) != 0;
}

// The bytes before the next IAC or NUL: text as it is, the bulk of every read. Eight at a time
// while none of them is either.
int plain_run(const char* bytes, int count) {
    int n = 0;
    for (std::uint64_t word = 0; n + 8 <= count; n += 8) {
        std::memcpy(&word, bytes + n, sizeof word);
        if (has_zero_byte(word) || has_zero_byte(~word)) {
            break;
        }
    }
    while (n < count && bytes[n] != '\0' && static_cast<std::uint8_t>(bytes[n]) != IAC) {
        ++n;
    }
    return n;
}

}  // namespace

void telnet_start(TelnetState* state, const char* terminalType, unsigned mttsFlags) {
    std::memset(state, 0, sizeof *state);
    state->phase = TEXT;
    state->atLineStart = 1;
    state->mtts = mttsFlags;
    state->sentColumns = state->sentRows = -1;
    int length = 0;
    for (const char* at = terminalType != nullptr ? terminalType : "";
         *at != '\0' && length < TELNET_TERMINAL_TYPE_SIZE - 1; ++at) {
        if (*at > ' ' && *at < 127) {
            state->terminalType[length++] = *at;
        }
    }
    if (length == 0) {
        std::strcpy(state->terminalType, "ANSI");
    }
}

TelnetResult telnet_decode(TelnetState* state, const char* input, int count, char* text,
                           TelnetAnswers* answers) {
    int in = 0;
    int out = 0;
    while (in < count && answers->length <= TELNET_ANSWER_SIZE - TELNET_ANSWER_MOST) {
        if (state->phase == TEXT) {
            int run = plain_run(input + in, count - in);
            if (run > 0) {
                if (text + out != input + in) {
                    std::memmove(text + out, input + in, static_cast<size_t>(run));
                }
                in += run;
                out += run;
                state->atLineStart = input[in - 1] == '\r' || input[in - 1] == '\n';
                continue;
            }
        }
        auto byte = static_cast<std::uint8_t>(input[in++]);
        switch (state->phase) {
            case COMMAND:
                command(state, byte, text, &out);
                break;
            case OPTION:
                option(state, byte, answers);
                if (answers->windowSizeWanted) {
                    return {in, out};  // the size is to follow the agreement at once
                }
                break;
            case SUB_OPTION:
                state->subOption = byte;
                state->subLength = 0;
                state->subOverflow = 0;
                state->phase = SUB_DATA;
                break;
            case SUB_DATA:
                if (byte == IAC) {
                    state->phase = SUB_COMMAND;
                } else {
                    keep_sub_byte(state, byte);
                }
                break;
            case SUB_COMMAND:
                if (sub_command(state, byte, text, &out, answers)) {
                    answers->compressionStarts = true;
                    return {in, out};  // the rest is compressed
                }
                break;
            default:
                if (byte == IAC) {
                    state->phase = COMMAND;
                }
                break;  // a NUL byte goes
        }
    }
    return {in, out};
}

void telnet_allow_compression(TelnetState* state, bool allowed) {
    state->compressionAllowed = allowed ? 1 : 0;
}

void telnet_window_size(TelnetState* state, int columns, int rows, TelnetAnswers* answers) {
    columns = columns < 0 ? 0 : (columns > 0xFFFF ? 0xFFFF : columns);
    rows = rows < 0 ? 0 : (rows > 0xFFFF ? 0xFFFF : rows);
    if (!(state->options[OPT_NAWS] & US_ON) ||
        (columns == state->sentColumns && rows == state->sentRows)) {
        return;
    }
    state->sentColumns = columns;
    state->sentRows = rows;
    const std::uint8_t head[] = {IAC, SB, OPT_NAWS};
    const std::uint8_t size[] = {
        static_cast<std::uint8_t>(columns >> 8), static_cast<std::uint8_t>(columns & 0xFF),
        static_cast<std::uint8_t>(rows >> 8), static_cast<std::uint8_t>(rows & 0xFF)};
    const std::uint8_t tail[] = {IAC, SE};
    put(answers, head, sizeof head);
    char escaped[2 * sizeof size];
    int written = 0;
    telnet_escape(reinterpret_cast<const char*>(size), sizeof size, escaped, sizeof escaped,
                  &written);
    put(answers, escaped, written);
    put(answers, tail, sizeof tail);
}

bool telnet_host_echoes(const TelnetState* state) {
    return (state->options[OPT_ECHO] & HIM_ON) != 0;
}

int telnet_escape(const char* input, int count, char* out, int capacity, int* written) {
    int in = 0;
    int length = 0;
    for (; in < count; ++in) {
        bool doubled = static_cast<std::uint8_t>(input[in]) == IAC;
        if (length + (doubled ? 2 : 1) > capacity) {
            break;
        }
        out[length++] = input[in];
        if (doubled) {
            out[length++] = input[in];
        }
    }
    *written = length;
    return in;
}
