// The inflater as the receive path drives it: a compressed stream read in pieces, taken out in
// pieces no larger than the room given, back to plain bytes at the end of the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/mccp.h"
#include "support/deflate_bytes.h"

namespace zirt::testing {
namespace {

struct Outcome {
    std::string text;
    int fault = MCCP_NO_FAULT;
    bool compressing = false;
};

// The bytes after a start of compression, read in the pieces `cuts` make, each take given
// `room`. Once the inflater is back to plain bytes, the reads still to come are plain too.
Outcome inflate_reads(const std::string& stream, const std::vector<size_t>& cuts, int room) {
    std::vector<std::string> reads;
    size_t from = 0;
    for (size_t cut : cuts) {
        reads.push_back(stream.substr(from, cut - from));
        from = cut;
    }
    reads.push_back(stream.substr(from));
    MccpState state{};
    EXPECT_TRUE(mccp_start(&state, reads[0].data(), static_cast<int>(reads[0].size())));
    Outcome outcome;
    std::vector<char> out(static_cast<size_t>(room));
    size_t next = 1;
    for (int rounds = 0; rounds < 1000000 && state.fault == MCCP_NO_FAULT; ++rounds) {
        if (!mccp_active(&state)) {
            for (; next < reads.size(); ++next) {
                outcome.text += reads[next];
            }
            break;
        }
        if (!mccp_holds(&state)) {
            if (next == reads.size()) {
                break;
            }
            std::memcpy(mccp_input_room(&state), reads[next].data(), reads[next].size());
            mccp_input_added(&state, static_cast<int>(reads[next].size()));
            ++next;
        }
        int n = mccp_take(&state, out.data(), room);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, room);
        outcome.text.append(out.data(), static_cast<size_t>(n));
    }
    outcome.fault = state.fault;
    outcome.compressing = mccp_compressing(&state);
    mccp_end(&state);
    return outcome;
}

std::string game_text() {
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += "The troll hits you (" + std::to_string(i) + ").\r\n\xff\xff";
    }
    return text;
}

TEST(Mccp, AStreamReadInAnyTwoPiecesInflatesToItsTextInAnyRoom) {
    const std::string text = game_text();
    Deflater host;
    // As a host sends it: a piece at a time, each inflatable at once, then the end.
    std::string stream = host.sync(text.substr(0, 100));
    stream += host.sync(text.substr(100, 50));
    stream += host.finish(text.substr(150));
    for (int room : {1, 5, MCCP_HELD_SIZE}) {
        SCOPED_TRACE(room);
        for (size_t cut = 0; cut <= stream.size(); ++cut) {
            Outcome outcome = inflate_reads(stream, {cut}, room);
            ASSERT_EQ(outcome.text, text) << "cut at " << cut;
            ASSERT_EQ(outcome.fault, MCCP_NO_FAULT);
            ASSERT_FALSE(outcome.compressing);
        }
    }
}

// After the end of a compressed stream the host's bytes are plain again, those of the same read
// included; a new start then begins a new stream, with what was still held behind its rest.
TEST(Mccp, TheEndOfTheStreamGivesPlainBytesAndANewStartInflatesAgain) {
    const std::string stream = deflated("inside\r\n") + "plain after\r\n";
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        Outcome outcome = inflate_reads(stream, {cut}, 4);
        ASSERT_EQ(outcome.text, "inside\r\nplain after\r\n") << "cut at " << cut;
        ASSERT_FALSE(outcome.compressing);
    }

    const std::string second = deflated("second\r\n");
    const std::string both = deflated("first\r\n") + "ab" + second;
    for (int room = 2; room <= 2 + static_cast<int>(second.size()); ++room) {
        SCOPED_TRACE(room);
        MccpState state{};
        ASSERT_TRUE(mccp_start(&state, both.data(), static_cast<int>(both.size())));
        char out[64];
        ASSERT_EQ(std::string(out, static_cast<size_t>(mccp_take(&state, out, sizeof out))),
                  "first\r\n");
        EXPECT_FALSE(mccp_compressing(&state));
        EXPECT_TRUE(mccp_active(&state));  // the plain bytes after the end are held
        int plain = mccp_take(&state, out, room);
        ASSERT_EQ(plain, room);
        ASSERT_EQ(std::string(out, 2), "ab");
        // The decoder found a start after "ab": the rest of what it was given is compressed.
        ASSERT_TRUE(mccp_start(&state, out + 2, plain - 2));
        std::string text;
        while (mccp_holds(&state)) {
            int n = mccp_take(&state, out, sizeof out);
            text.append(out, static_cast<size_t>(n));
        }
        EXPECT_EQ(text, "second\r\n");
        EXPECT_FALSE(mccp_active(&state));
        EXPECT_EQ(state.fault, MCCP_NO_FAULT);
        mccp_end(&state);
    }
}

std::string needs_dictionary() {
    z_stream stream{};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    const char dictionary[] = "troll";
    deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary), 5);
    char out[256];
    char in[] = "troll troll";
    stream.next_in = reinterpret_cast<Bytef*>(in);
    stream.avail_in = 11;
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = sizeof out;
    deflate(&stream, Z_FINISH);
    std::string bytes(out, sizeof out - stream.avail_out);
    deflateEnd(&stream);
    return bytes;
}

// What was inflated before the fault is given; nothing is taken after it.
TEST(Mccp, CorruptDataGivesWhatCameBeforeAndThenTheFault) {
    Deflater host;
    const std::string good = host.sync("Last words\r\n");
    const struct Case {
        const char* what;
        std::string stream;
        std::string before;
    } cases[] = {
        // A block of the reserved type: wrong from its first byte on.
        {"garbage after good data", good + "\x06\xff\xff\xff", "Last words\r\n"},
        {"no zlib header", "Hello, plain text\r\n", ""},
        {"a dictionary asked for", needs_dictionary(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t cut = 0; cut <= c.stream.size(); ++cut) {
            Outcome outcome = inflate_reads(c.stream, {cut}, MCCP_HELD_SIZE);
            ASSERT_EQ(outcome.fault, MCCP_CORRUPT) << "cut at " << cut;
            ASSERT_EQ(outcome.text, c.before) << "cut at " << cut;
        }
        MccpState state{};
        mccp_start(&state, c.stream.data(), static_cast<int>(c.stream.size()));
        char out[64];
        while (state.fault == MCCP_NO_FAULT) {
            mccp_take(&state, out, sizeof out);
        }
        EXPECT_EQ(mccp_take(&state, out, sizeof out), 0);
        EXPECT_TRUE(mccp_holds(&state));  // the fault is there to be seen
        mccp_end(&state);
        EXPECT_EQ(state.fault, MCCP_NO_FAULT);
        EXPECT_FALSE(mccp_active(&state));
    }
}

TEST(Mccp, AStartWhoseBytesDoNotFitIsAFault) {
    MccpState state{};
    std::string rest(MCCP_HELD_SIZE, 'x');
    EXPECT_TRUE(mccp_start(&state, rest.data(), MCCP_HELD_SIZE));
    mccp_end(&state);
    std::string plain = deflated("a") + "bc";
    ASSERT_TRUE(mccp_start(&state, plain.data(), static_cast<int>(plain.size())));
    char out[8];
    ASSERT_EQ(mccp_take(&state, out, sizeof out), 1);  // "a"; "bc" held, plain
    EXPECT_FALSE(mccp_start(&state, rest.data(), MCCP_HELD_SIZE - 1));
    EXPECT_EQ(state.fault, MCCP_OUT_OF_MEMORY);
    mccp_end(&state);
}

// A gigabyte from about a megabyte: it comes out in pieces of the room given, the input is read
// only as fast as it is inflated, and no more than MCCP_HELD_SIZE of it is ever held.
TEST(Mccp, ABombIsInflatedPieceByPieceWithBoundedInput) {
    std::string piece(1u << 20, '\0');
    for (size_t at = 0; at < piece.size(); at += 16384) {
        piece.replace(at, 32, "You are hit by a falling rock.\r\n");
    }
    const size_t repeats = 1024;
    const std::string stream = bomb(piece, repeats);
    ASSERT_LT(stream.size(), 2u << 20);
    MccpState state{};
    ASSERT_TRUE(mccp_start(&state, nullptr, 0));
    std::vector<char> out(32767);
    size_t fed = 0;
    size_t inflated = 0;
    while (inflated < repeats * piece.size() && state.fault == MCCP_NO_FAULT) {
        if (!mccp_holds(&state)) {
            ASSERT_LT(fed, stream.size());
            size_t count = std::min<size_t>(MCCP_HELD_SIZE, stream.size() - fed);
            std::memcpy(mccp_input_room(&state), stream.data() + fed, count);
            mccp_input_added(&state, static_cast<int>(count));
            fed += count;
        }
        ASSERT_LE(mccp_held(&state), MCCP_HELD_SIZE);
        int n = mccp_take(&state, out.data(), static_cast<int>(out.size()));
        ASSERT_LE(n, static_cast<int>(out.size()));
        size_t at = inflated % piece.size();
        size_t first = std::min<size_t>(static_cast<size_t>(n), piece.size() - at);
        ASSERT_EQ(std::memcmp(out.data(), piece.data() + at, first), 0) << "at " << inflated;
        ASSERT_EQ(std::memcmp(out.data() + first, piece.data(), static_cast<size_t>(n) - first), 0);
        inflated += static_cast<size_t>(n);
        // Never more input than what was inflated needs, and one read ahead.
        ASSERT_LE(fed, stream.size() * inflated / (repeats * piece.size()) + 2 * MCCP_HELD_SIZE);
    }
    EXPECT_EQ(inflated, repeats * piece.size());
    EXPECT_EQ(state.fault, MCCP_NO_FAULT);
    EXPECT_TRUE(mccp_compressing(&state));  // the bomb never ends its stream
    mccp_end(&state);
}

}  // namespace
}  // namespace zirt::testing
