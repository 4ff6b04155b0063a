// The telnet decoder as tables of host streams: each is decoded whole, then cut in two at every
// position, then byte by byte, and every way must give the same text, answers and events.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocol/telnet.h"
#include "support/telnet_bytes.h"

namespace {

using namespace zirt::testing::telnet;

// The byte 1 is SEND, the host's request for the next name in the terminal type list.
const std::string TYPE_SEND = sub(TTYPE, "\x01");
// In CHARSET subnegotiations 1 is a request, 2 an acceptance followed by the chosen name, and 3 a
// refusal of the whole list.
const std::string REJECTED = sub(CHARSET, "\x03");

struct Decoded {
    // The constructor is not explicit and has defaults, so a table row can write {"abcd"} for text
    // alone and add answers or flags only where a case expects them. What a row leaves out is
    // still compared, so {"x"} also demands that no answer was sent.
    Decoded(std::string t = "", std::string a = "", bool wanted = false, bool echo = false)
        : text(std::move(t)), answers(std::move(a)), sizeWanted(wanted), echoes(echo) {}

    std::string text;
    std::string answers;
    // Sticky: set once a decode asked for the size, and left set even if the option is switched
    // off later in the stream.
    bool sizeWanted;  // NAWS was agreed
    // The state after the last read, not whether the host echoed at some point: WILL ECHO followed
    // by WONT ECHO ends as false.
    bool echoes;

    bool operator==(const Decoded&) const = default;
};

// Used by gtest to print a mismatch. Bytes outside 0x20 to 0x7e appear as decimal numbers in angle
// brackets, so IAC shows as <255> and a CR as <13>. The loop variable is unsigned, otherwise a
// byte such as 255 could print as -1.
std::ostream& operator<<(std::ostream& out, const Decoded& d) {
    auto shown = [](const std::string& bytes) {
        std::string s;
        for (unsigned char c : bytes) {
            s += c >= 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c))
                                       : "<" + std::to_string(c) + ">";
        }
        return s;
    };
    return out << "text \"" << shown(d.text) << "\" answers \"" << shown(d.answers)
               << "\" sizeWanted " << d.sizeWanted << " echoes " << d.echoes;
}

// As the session does it: each read decoded in place, the answers collected whenever the decoder
// stops for room.
Decoded decode_reads(const std::string& stream, const std::vector<size_t>& cuts) {
    TelnetState state;
    telnet_start(&state, "xterm", MTTS_UTF8);
    TelnetAnswers answers{};
    Decoded result;
    size_t from = 0;
    // The end of the stream is added as the last cut: cuts {3, 7} of ten bytes give the reads 0-3,
    // 3-7 and 7-10. Cuts must be in ascending order and within the stream, because end - from is
    // unsigned.
    std::vector<size_t> ends = cuts;
    ends.push_back(stream.size());
    for (size_t end : ends) {
        std::string read = stream.substr(from, end - from);
        from = end;
        int count = static_cast<int>(read.size());
        int done = 0;
        int length = 0;
        // One read can take several calls, since the decoder may return early when the answers are
        // full. An empty read makes no call at all.
        while (done < count) {
            // Input is read at done and text is written at length in the same buffer. Dropped
            // commands make length fall behind done, so the text closes up towards the front.
            TelnetResult r = telnet_decode(&state, read.data() + done, count - done,
                                           read.data() + length, &answers);
            // Each call has to consume something, even one that stops for room, or this loop would
            // not come to an end.
            EXPECT_GT(r.consumed, 0);
            // Text may not overtake the input: a write beyond done + consumed would destroy bytes
            // of this read that are still to be decoded.
            EXPECT_LE(length + r.produced, done + r.consumed);
            done += r.consumed;
            length += r.produced;
            // The flag is gathered and then cleared here, so a request seen in an early call is
            // not lost when later calls raise none.
            result.sizeWanted = result.sizeWanted || answers.windowSizeWanted;
            answers.windowSizeWanted = false;
            result.answers.append(answers.bytes, static_cast<size_t>(answers.length));
            // Emptying the answers is what gives the decoder room to go on after it stopped.
            answers.length = 0;
        }
        result.text.append(read.data(), static_cast<size_t>(length));
    }
    // Asked only after the last read, because a later WONT can undo an earlier WILL.
    result.echoes = telnet_host_echoes(&state);
    return result;
}

// Cuts at 0 and at the end are left out, as they only add an empty read to the whole stream. The
// work grows with the square of the length, so very long streams should go to decode_reads with a
// few chosen cuts. A failing cut leaves this function at once, and run_cases then goes on with its
// next case.
void expect_any_cut(const std::string& stream, const Decoded& expected) {
    EXPECT_EQ(decode_reads(stream, {}), expected) << "whole";
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        ASSERT_EQ(decode_reads(stream, {cut}), expected) << "cut at " << cut;
    }
    std::vector<size_t> everyByte;
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        everyByte.push_back(cut);
    }
    EXPECT_EQ(decode_reads(stream, everyByte), expected) << "byte by byte";
}

struct Case {
    const char* what;
    std::string stream;
    Decoded expected;
};

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_any_cut(c.stream, c.expected);
    }
}

// Literals with a NUL inside are given an explicit length, since the conversion from a plain
// literal would stop at the NUL. Both the NUL after a CR and one between letters disappear, while
// the CR stays. The long row mixes runs of ordinary text with a doubled 255, a NUL and a command,
// and has bytes such as 0xfe and 0x80 that must pass unchanged.
TEST(TelnetDecoder, TextKeepsEveryByteButCommandsAndNul) {
    run_cases({
        {"plain", "You see a troll.\r\n", {"You see a troll.\r\n"}},
        {"IAC IAC is one 255", std::string("caf") + IAC + IAC + "!", {"caf\xff!"}},
        {"CR NUL is a bare CR", std::string("a\r\0b\0c", 6), {"a\rbc"}},
        {"commands inside text",
         "ab" + cmd(WILL, SGA) + std::string{IAC, NOP} + "cd",
         {"abcd", cmd(DO, SGA)}},
        {"AYT and a stray SE do nothing", std::string{'x', IAC, AYT, IAC, SE, 'y'}, {"xy"}},
        {"a lone 255 before text keeps the text", std::string{'a', IAC, 'b'}, {"ab"}},
        {"UTF-8 passes", "\xc3\xa9t\xc3\xa9\r\n", {"\xc3\xa9t\xc3\xa9\r\n"}},
        {"long runs between them",
         std::string("The troll \xc3\xa9\xfe\x80 hits you hard.") + IAC + IAC +
             std::string("0123456789ABC\0defghijklmnopqrstuvw", 34) + cmd(DO, SGA) +
             "0123456789abcdefghijklmnopqrstuvwxyz\r\n",
         {"The troll \xc3\xa9\xfe\x80 hits you hard.\xff"
          "0123456789ABCdefghijklmnopqrstuvw"
          "0123456789abcdefghijklmnopqrstuvwxyz\r\n",
          cmd(WILL, SGA)}},
    });
}

// A prompt mark stands where GA or EOR ends text that is not at a line's end, once.
TEST(TelnetDecoder, PromptMarksFollowTextOnly) {
    // The mark is a single byte in the text. A second GA adds none because no text came since the
    // first, whereas an option between the prompt and its GA does not count as text and leaves the
    // mark due. With a cut just before the GA, the decoder has to remember from the previous read
    // how the text ended.
    const std::string mark(1, TELNET_PROMPT_MARK);
    run_cases({
        {"GA after a prompt", std::string("Name: ") + IAC + GA, {"Name: " + mark}},
        {"EOR after a prompt",
         std::string("HP 10> ") + IAC + EOR + "Hit!\r\n",
         {"HP 10> " + mark + "Hit!\r\n"}},
        {"GA after a line end", std::string("hello\r\n") + IAC + GA, {"hello\r\n"}},
        {"GA after a bare LF", std::string("hello\n") + IAC + GA, {"hello\n"}},
        {"GA at the start", std::string{IAC, GA} + "x", {"x"}},
        {"two GAs", std::string("> ") + IAC + GA + IAC + GA, {"> " + mark}},
        {"GA after a 255 byte", std::string{'>', IAC, IAC, IAC, GA}, {">\xff" + mark}},
        {"GA after an option",
         std::string("> ") + cmd(WILL, ECHO) + IAC + GA,
         {"> " + mark, cmd(DO, ECHO), false, true}},
    });
}

// An answer goes out only when a request changes the state: WILL is met with DO, and DO with WILL.
// The two flags at the end of a row are sizeWanted and echoes. WILL ECHO means the host echoes and
// is agreed, but DO ECHO asks this side to echo and is refused.
TEST(TelnetDecoder, SupportedOptionsAreAgreedOnceAndUndone) {
    run_cases({
        {"SGA both ways", cmd(WILL, SGA) + cmd(DO, SGA), {"", cmd(DO, SGA) + cmd(WILL, SGA)}},
        {"EOR", cmd(WILL, EOR_OPTION), {"", cmd(DO, EOR_OPTION)}},
        {"echo on", cmd(WILL, ECHO), {"", cmd(DO, ECHO), false, true}},
        {"echo on and off",
         "Password: " + cmd(WILL, ECHO) + "\r\n" + cmd(WONT, ECHO),
         {"Password: \r\n", cmd(DO, ECHO) + cmd(DONT, ECHO), false, false}},
        {"echo on, off and on again",
         cmd(WILL, ECHO) + cmd(WONT, ECHO) + cmd(WILL, ECHO),
         {"", cmd(DO, ECHO) + cmd(DONT, ECHO) + cmd(DO, ECHO), false, true}},
        {"a repeated offer is an acknowledgement",
         cmd(WILL, SGA) + cmd(WILL, SGA) + cmd(DO, SGA) + cmd(DO, SGA),
         {"", cmd(DO, SGA) + cmd(WILL, SGA)}},
        {"turning off what is off needs no answer",
         cmd(WONT, ECHO) + cmd(DONT, TTYPE) + cmd(DONT, GMCP),
         {""}},
        {"the host asks the program to echo", cmd(DO, ECHO) + cmd(DO, ECHO), {"", cmd(WONT, ECHO)}},
        {"NAWS", cmd(DO, NAWS), {"", cmd(WILL, NAWS), true}},
        {"NAWS off and on",
         cmd(DO, NAWS) + cmd(DONT, NAWS) + cmd(DO, NAWS),
         {"", cmd(WILL, NAWS) + cmd(WONT, NAWS) + cmd(WILL, NAWS), true}},
    });
}

// Each refusal goes once: a host that offers again after a refusal gets no second one, so the
// two ends cannot keep refusing each other.
TEST(TelnetDecoder, UnsupportedOptionsAreRefusedOnce) {
    // Fifty rounds of three offers must yield just three refusals. MCCP2 is among them because
    // decode_reads does not allow compression. The table also shows that a refusal is remembered
    // per direction: WILL and DO for the same option each get their own.
    std::string loop;
    for (int i = 0; i < 50; ++i) {
        loop += cmd(WILL, GMCP) + cmd(DO, NEW_ENVIRON) + cmd(WILL, MCCP2);
    }
    run_cases({
        {"refusal loop",
         loop + "ok",
         {"ok", cmd(DONT, GMCP) + cmd(WONT, NEW_ENVIRON) + cmd(DONT, MCCP2)}},
        {"each side on its own",
         cmd(WILL, NEW_ENVIRON) + cmd(DO, NEW_ENVIRON),
         {"", cmd(DONT, NEW_ENVIRON) + cmd(WONT, NEW_ENVIRON)}},
        {"TTYPE is never the host's", cmd(WILL, TTYPE), {"", cmd(DONT, TTYPE)}},
        {"NAWS is never the host's", cmd(WILL, NAWS), {"", cmd(DONT, NAWS)}},
    });
}

// With compression allowed the host's offer is agreed, and the decode stops right after the
// start of the compressed stream, wherever the reads were cut: what follows is not telnet.
TEST(TelnetDecoder, CompressionIsAgreedWhenAllowedAndItsStartStopsTheDecode) {
    // An empty MCCP2 subnegotiation is five bytes: IAC SB MCCP2 IAC SE.
    const std::string start = sub(MCCP2, "");
    const struct StartCase {
        const char* what;
        std::string stream;
        bool allowed;
        std::string text;
        std::string answers;
        // In the first row the stop is 16: "Hi " is 3 bytes, the offer 3, "there" 5 and the start
        // 5. The WILL SGA behind it gets no answer, since by then it belongs to the compressed
        // data.
        size_t stop;  // where the compressed bytes begin; npos: nowhere
    } cases[] = {
        {"agreed, then started",
         "Hi " + cmd(WILL, MCCP2) + "there" + start + "\x78\x9c" + cmd(WILL, SGA), true, "Hi there",
         cmd(DO, MCCP2), 3 + 3 + 5 + 5},
        {"refused when not allowed", "a" + cmd(WILL, MCCP2) + "b" + start + "c", false, "abc",
         cmd(DONT, MCCP2), std::string::npos},
        {"a start without the agreement is no start", "a" + start + "b", true, "ab", "",
         std::string::npos},
        {"a start after the host took it back is none", cmd(WILL, MCCP2) + cmd(WONT, MCCP2) + start,
         true, "", cmd(DO, MCCP2) + cmd(DONT, MCCP2), std::string::npos},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cuts at both ends are included here, so an empty first read is tried as well as the
        // whole stream in one read.
        for (size_t cut = 0; cut <= c.stream.size(); ++cut) {
            TelnetState state;
            telnet_start(&state, "xterm", MTTS_UTF8);
            telnet_allow_compression(&state, c.allowed);
            TelnetAnswers answers{};
            std::string text;
            std::string answered;
            size_t stop = std::string::npos;
            std::string read = c.stream.substr(0, cut);
            // The loop runs at most twice, for the bytes before the cut and for the rest, and ends
            // early once a start was found.
            for (size_t from = 0; stop == std::string::npos;) {
                int done = 0;
                int count = static_cast<int>(read.size());
                // The flag is tested before each call, because a further call would decode
                // compressed bytes as telnet.
                while (done < count && !answers.compressionStarts) {
                    // Decoded into a separate buffer this time, not in place. The size of the read
                    // is enough, as the text is not longer than its input.
                    std::string out(read.size(), '\0');
                    TelnetResult r = telnet_decode(&state, read.data() + done, count - done,
                                                   out.data(), &answers);
                    text.append(out.data(), static_cast<size_t>(r.produced));
                    done += r.consumed;
                    answered.append(answers.bytes, static_cast<size_t>(answers.length));
                    answers.length = 0;
                    answers.windowSizeWanted = false;
                }
                if (answers.compressionStarts) {
                    // The sum of the finished reads and the position in this one gives the offset
                    // in the whole stream: with a cut at 10, from is 10 and done is 6, which makes
                    // 16.
                    stop = from + static_cast<size_t>(done);
                }
                from += read.size();
                if (from >= c.stream.size()) {
                    break;
                }
                read = c.stream.substr(from);
            }
            ASSERT_EQ(text, c.text) << "cut at " << cut;
            ASSERT_EQ(answered, c.answers) << "cut at " << cut;
            ASSERT_EQ(stop, c.stop) << "cut at " << cut;
        }
    }
}

// Each SEND moves one step along the list: the program's name, the terminal given to telnet_start,
// then the MTTS bits, where 4 stands for UTF-8. The last entry is repeated from then on, which is
// how a host sees that the list has ended. Switching the option off and on returns to the first
// name.
TEST(TelnetDecoder, TerminalTypesCycleToMttsAndStay) {
    std::string fourSends = cmd(DO, TTYPE) + TYPE_SEND + TYPE_SEND + TYPE_SEND + TYPE_SEND;
    run_cases({
        {"the list",
         fourSends,
         {"", cmd(WILL, TTYPE) + type_is("ZIRT") + type_is("xterm") + type_is("MTTS 4") +
                  type_is("MTTS 4")}},
        {"a new agreement starts it again",
         cmd(DO, TTYPE) + TYPE_SEND + TYPE_SEND + cmd(DONT, TTYPE) + cmd(DO, TTYPE) + TYPE_SEND,
         {"", cmd(WILL, TTYPE) + type_is("ZIRT") + type_is("xterm") + cmd(WONT, TTYPE) +
                  cmd(WILL, TTYPE) + type_is("ZIRT")}},
        {"not asked before it is agreed", TYPE_SEND + "x", {"x"}},
        {"IS from the host is not answered",
         cmd(DO, TTYPE) + type_is("VT100"),
         {"", cmd(WILL, TTYPE)}},
    });
}

// The byte after the request code is the separator, so ";" and a space both work. A name must
// match as a whole but in any case, and the answer repeats the host's spelling. A "[TTABLE]"
// prefix with its version byte is skipped before the separator is read. Agreement in either
// direction is enough for a request to be answered.
TEST(TelnetDecoder, CharsetAcceptsUtf8Only) {
    std::string accepted = sub(CHARSET, "\x02UTF-8");
    run_cases({
        {"UTF-8 in a list",
         cmd(DO, CHARSET) + sub(CHARSET, "\x01;ISO-8859-1;UTF-8;CP437"),
         {"", cmd(WILL, CHARSET) + accepted}},
        {"under the host's spelling",
         cmd(WILL, CHARSET) + sub(CHARSET, "\x01 utf-8"),
         {"", cmd(DO, CHARSET) + sub(CHARSET, "\x02utf-8")}},
        {"none acceptable",
         cmd(DO, CHARSET) + sub(CHARSET, "\x01;US-ASCII;UTF-16"),
         {"", cmd(WILL, CHARSET) + REJECTED}},
        {"a name that only starts like it",
         cmd(DO, CHARSET) + sub(CHARSET, "\x01;UTF-8X;UTF"),
         {"", cmd(WILL, CHARSET) + REJECTED}},
        {"with a translation table version",
         cmd(DO, CHARSET) + sub(CHARSET, std::string("\x01[TTABLE]\x01;UTF-8")),
         {"", cmd(WILL, CHARSET) + accepted}},
        {"an empty request",
         cmd(DO, CHARSET) + sub(CHARSET, "\x01"),
         {"", cmd(WILL, CHARSET) + REJECTED}},
        {"a translation table",
         cmd(DO, CHARSET) + sub(CHARSET, "\x04\x01table"),
         {"", cmd(WILL, CHARSET) + sub(CHARSET, "\x05")}},
        {"not before it is agreed", sub(CHARSET, "\x01;UTF-8") + "x", {"x"}},
    });
}

// A subnegotiation keeps at most its bound; the text after it is whole, and a request cut by the
// bound is refused rather than half read.
TEST(TelnetDecoder, SubnegotiationsAreBounded) {
    std::string huge(100000, 'g');
    // The payload holds an escaped 255 at 5000 and 5001. A single one would be taken as the
    // beginning of a command instead of data.
    huge[5000] = IAC;  // IAC IAC inside it
    huge.insert(5000, 1, IAC);
    // The filler name alone is as long as the bound, so UTF-8 always lies beyond what is kept,
    // whatever the bound is set to. The refusal shows that the kept part is not treated as a
    // complete list.
    std::string hugeRequest = "\x01;" + std::string(TELNET_SUBNEGOTIATION_SIZE, 'A') + ";UTF-8";
    Decoded afterHuge{"before after\r\n"};
    EXPECT_EQ(decode_reads("before " + sub(GMCP, huge) + "after\r\n", {}), afterHuge);
    // Only a few cuts, one in the text and three inside the payload: trying each position of a
    // stream of 100000 bytes would decode some ten thousand million bytes.
    EXPECT_EQ(decode_reads("before " + sub(GMCP, huge) + "after\r\n", {3, 777, 5001, 99999}),
              afterHuge);
    run_cases({
        {"a request cut by the bound",
         cmd(DO, CHARSET) + sub(CHARSET, hugeRequest),
         {"", cmd(WILL, CHARSET) + REJECTED}},
        {"a forgotten SE ends at the next command",
         cmd(DO, TTYPE) + std::string{IAC, SB, TTYPE, 1} + cmd(WILL, ECHO) + "text",
         {"text", cmd(WILL, TTYPE) + cmd(DO, ECHO), false, true}},
        {"an empty one", std::string{IAC, SB, GMCP, IAC, SE} + "x", {"x"}},
    });
}

// More answers than fit at once: the decoder stops for room and goes on where it stopped.
TEST(TelnetDecoder, AnswersBeyondTheirRoomAreAllGivenInOrder) {
    std::string stream;
    std::string answers;
    // Each of these 150 options is unsupported and costs a three-byte refusal. The "t" after each
    // command shows that no text is lost or doubled where the decoder stops.
    for (int option = 100; option < 250; ++option) {
        stream += cmd(DO, static_cast<char>(option)) + "t";
        answers += cmd(WONT, static_cast<char>(option));
    }
    stream += cmd(DO, TTYPE);
    answers += cmd(WILL, TTYPE);
    for (int i = 0; i < 40; ++i) {
        stream += TYPE_SEND;
        // Only the first two requests get the program's name and the terminal; the other 38 get
        // the last entry.
        answers += type_is(i == 0 ? "ZIRT" : i == 1 ? "xterm" : "MTTS 4");
    }
    // Guards the test itself: if the answers fitted at once, the decoder would have no reason to
    // stop.
    ASSERT_GT(answers.size(), static_cast<size_t>(TELNET_ANSWER_SIZE));
    EXPECT_EQ(decode_reads(stream, {}), (Decoded{std::string(150, 't'), answers}));
    // The cuts at 1 and 2 split the first command, 400 falls between two commands, 401 right after
    // an IAC, and 800 between the IAC and SE that close a type request.
    EXPECT_EQ(decode_reads(stream, {1, 2, 400, 401, 800}),
              (Decoded{std::string(150, 't'), answers}));
}

TEST(TelnetDecoder, WindowSizeIsSentWhenAgreedAndChanged) {
    TelnetState state;
    telnet_start(&state, "xterm", MTTS_UTF8);
    TelnetAnswers answers{};
    // The length is reset first, so the result holds only what this call wrote, and an empty
    // string means that no size was sent.
    auto size = [&](int columns, int rows) {
        answers.length = 0;
        telnet_window_size(&state, columns, rows, &answers);
        return std::string(answers.bytes, static_cast<size_t>(answers.length));
    };
    // A single call is enough for the three-byte commands passed here. Their answers are not
    // checked and are dropped by the next reset.
    auto decode = [&](const std::string& bytes) {
        std::string copy = bytes;
        answers.length = 0;
        telnet_decode(&state, copy.data(), static_cast<int>(copy.size()), copy.data(), &answers);
    };
    EXPECT_EQ(size(80, 24), "") << "not agreed";
    decode(cmd(DO, NAWS));
    // Columns and rows go as two bytes each, high byte first: 80 is 00 50 and 24 is 00 18.
    EXPECT_EQ(size(80, 24), sub(NAWS, std::string("\0\x50\0\x18", 4)));
    EXPECT_EQ(size(80, 24), "") << "unchanged";
    // 255 is 00 FF, and its FF is doubled as data inside a subnegotiation must be; 300 is 01 2C.
    // That makes five bytes instead of four.
    EXPECT_EQ(size(255, 300), sub(NAWS, std::string("\0\xff\xff\x01\x2c", 5)));
    // Sizes are limited to 0 to 65535: 70000 becomes FF FF with both bytes doubled, and -3 becomes
    // 00 00.
    EXPECT_EQ(size(70000, -3), sub(NAWS, std::string("\xff\xff\xff\xff\0\0", 6)));
    decode(cmd(DONT, NAWS));
    EXPECT_EQ(size(80, 24), "") << "switched off";
    decode(cmd(DO, NAWS));
    // The same size as was last sent, so a decoder that still compared it with the earlier
    // agreement would stay silent here.
    EXPECT_EQ(size(70000, -3), sub(NAWS, std::string("\xff\xff\xff\xff\0\0", 6)))
        << "a new agreement sends it again";
}

// Spaces, control bytes and bytes above 127 are left out one by one, which is why "[2J" survives
// without its ESC. The name is cut at 40 characters. A null name, or one with nothing left,
// becomes "ANSI".
TEST(TelnetDecoder, TerminalTypeIsPrintableAndBounded) {
    struct TypeCase {
        const char* given;
        std::string sent;
    } cases[] = {
        {"xterm-256color", "xterm-256color"},
        {nullptr, "ANSI"},
        {"", "ANSI"},
        {" \t\x01", "ANSI"},
        {"vt 100\x1b[2J\xc3\xa9", "vt100[2J"},
        {"0123456789012345678901234567890123456789TOO-LONG",
         "0123456789012345678901234567890123456789"},
    };
    for (const TypeCase& c : cases) {
        TelnetState state;
        telnet_start(&state, c.given, MTTS_UTF8 | MTTS_ANSI);
        TelnetAnswers answers{};
        // Three requests are needed to reach the MTTS entry, where 5 is the sum of 1 for ANSI and
        // 4 for UTF-8.
        std::string bytes = cmd(DO, TTYPE) + TYPE_SEND + TYPE_SEND + TYPE_SEND;
        telnet_decode(&state, bytes.data(), static_cast<int>(bytes.size()), bytes.data(), &answers);
        EXPECT_EQ(std::string(answers.bytes, static_cast<size_t>(answers.length)),
                  cmd(WILL, TTYPE) + type_is("ZIRT") + type_is(c.sent) + type_is("MTTS 5"))
            << (c.given != nullptr ? c.given : "null");
    }
}

// The function returns how many input bytes it took and sets how many it wrote. A 255 needs two
// free places and is not split: "ab" and a 255 with room for 3 gives 2 taken, and the caller
// offers the 255 again with the next piece.
TEST(TelnetEscape, DoublesEvery255WhileThereIsRoom) {
    struct EscapeCase {
        std::string input;
        int capacity;
        int taken;
        std::string out;
    } cases[] = {
        {"look", 16, 4, "look"},
        {"a\xff"
         "b",
         16, 3,
         "a\xff\xff"
         "b"},
        {"\xff\xff", 16, 2, "\xff\xff\xff\xff"},
        {"ab\xff", 3, 2, "ab"},  // the doubled byte does not fit: it waits for the next piece
        {"ab\xff", 4, 3, "ab\xff\xff"},
        {"", 4, 0, ""},
    };
    for (const EscapeCase& c : cases) {
        // Capacities in the table must not exceed this size.
        char out[16];
        // Starts at -1 so that a call that leaves it unset cannot pass for one that wrote nothing,
        // as the empty input must report 0.
        int written = -1;
        int taken = telnet_escape(c.input.data(), static_cast<int>(c.input.size()), out, c.capacity,
                                  &written);
        EXPECT_EQ(taken, c.taken) << c.input;
        EXPECT_EQ(std::string(out, static_cast<size_t>(written)), c.out) << c.input;
    }
}

}  // namespace
