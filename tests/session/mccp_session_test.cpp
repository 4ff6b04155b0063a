// A session on a loopback host that compresses its stream (MCCP2): what reaches the pane and the
// logs, the stream cut anywhere, its end, a corrupt stream, the host's close, and a bomb.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "protocol/mccp.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "support/deflate_bytes.h"
#include "support/fresh_state.h"
#include "support/modal_answers.h"
#include "support/session_harness.h"
#include "support/telnet_bytes.h"
#include "support/test_clock.h"
#include "support/test_session_window.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime keeps the heap; its header is not always installed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zirt::testing {
namespace {

using namespace zirt::testing::telnet;

const std::string START = sub(MCCP2, "");

// The heap the process has in use.
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

int chunks_in(const TextChunk* queue) {
    int count = 0;
    for (; queue != nullptr; queue = queue->next) {
        ++count;
    }
    return count;
}

// The program's loop, one message at a time, time passing a millisecond whenever it is idle,
// until `done` holds; false when it did not within `rounds`.
bool run_until(const std::function<bool()>& done, int rounds = 1000000) {
    for (int round = 0; round < rounds && !done(); ++round) {
        MSG msg{};
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            advance_clock(1);
        }
    }
    return done();
}

class MccpSession : public ::testing::Test {
  protected:
    void SetUp() override { open(); }
    void open() {
        ASSERT_TRUE(harness.open());
        harness.connect();
        SetFocus(harness.session()->hwndInput);
    }
    std::string answered() { return harness.host_received_since(); }
    void start_log() { harness.session()->logFile = _lcreat("session.log", 0); }
    std::string end_log() {
        _lclose(harness.session()->logFile);
        harness.session()->logFile = 0;
        return read_file("session.log");
    }

    SessionHarness harness;
    MdiClientStandIn mdiClient;
};

// The host's text inside the compressed stream is shown and logged as if it had come plain, and
// its telnet commands are answered.
TEST_F(MccpSession, TheCompressedStreamIsShownLoggedAndAnsweredAsPlain) {
    start_log();
    harness.host_sends("Welcome\r\n" + cmd(WILL, MCCP2));
    EXPECT_EQ(answered(), cmd(DO, MCCP2));
    Deflater host;
    harness.host_sends(START + host.sync("Inside" + cmd(DO, TTYPE) + " the stream\r\n"));
    EXPECT_EQ(answered(), cmd(WILL, TTYPE));
    harness.host_sends(host.sync("HP:10> " + std::string{IAC, GA}));
    harness.host_sends(host.sync("More\r\n"));
    EXPECT_EQ(harness.output_text(), "Welcome\r\nInside the stream\r\nHP:10> More\r\n");
    EXPECT_EQ(end_log(), harness.output_text());
}

// With mccp=0 the offer is refused, and a host that starts compressing all the same gets its
// bytes taken as plain ones.
TEST(MccpOff, TheOfferIsRefusedAndTheStreamStaysPlain) {
    SessionHarness harness;
    MdiClientStandIn mdiClient;
    mccp_enabled = 0;
    ASSERT_TRUE(harness.open());
    harness.connect();
    harness.host_sends(cmd(WILL, MCCP2) + "Hello\r\n");
    EXPECT_EQ(harness.host_received(), cmd(DONT, MCCP2));
    harness.host_sends(START + "still plain\r\n");
    EXPECT_EQ(harness.output_text(), "Hello\r\nstill plain\r\n");
    EXPECT_FALSE(mccp_active(&harness.session()->mccp));
    mccp_enabled = 1;
}

// Two reads, cut at every position: the start, the compressed stream, its end and the plain text
// after it, and a second stream, come out the same wherever the cut falls.
TEST(MccpCuts, AStreamCutAnywhereShowsTheSameText) {
    std::string stream = "Hello\r\n" + cmd(WILL, MCCP2) + START;
    Deflater first;
    stream += first.sync("One\r\nTw");
    stream += first.finish("o\r\n");
    stream += "Plain again\r\n" + START;
    Deflater second;
    stream += second.sync("Second stream\r\n");
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        SessionHarness harness;
        MdiClientStandIn mdiClient;
        ASSERT_TRUE(harness.open());
        harness.connect();
        harness.host_sends(stream.substr(0, cut));
        harness.host_sends(stream.substr(cut));
        ASSERT_EQ(harness.output_text(), "Hello\r\nOne\r\nTwo\r\nPlain again\r\nSecond stream\r\n")
            << "cut at " << cut;
        ASSERT_EQ(harness.host_received(), cmd(DO, MCCP2)) << "cut at " << cut;
        ASSERT_TRUE(mccp_compressing(&harness.session()->mccp));
    }
}

// The box says why the session ends; what came before the fault, in the same read too, is in the
// pane and the log by then. A stream wrong from its first byte gives the drain nothing first.
TEST(MccpCorrupt, ACorruptStreamEndsTheSessionAfterShowingWhatCameBefore) {
    Deflater host;
    const std::string good = host.sync("First words\r\n");
    std::string last = host.sync("Last words\r\n") + "\x06\xff\xff\xff";
    last += host.sync("Lost\r\n");
    const struct Case {
        const char* what;
        std::string first;
        std::string then;
        std::string shown;
    } cases[] = {
        {"garbage after good data", cmd(WILL, MCCP2) + START + good, last,
         "First words\r\nLast words\r\n"},
        {"no zlib stream at all", "Before\r\n" + cmd(WILL, MCCP2), START + "Hello, plain text\r\n",
         "Before\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionHarness harness;
        MdiClientStandIn mdiClient;
        ASSERT_TRUE(harness.open());
        harness.connect();
        harness.session()->logFile = _lcreat("session.log", 0);
        harness.host_sends(c.first);
        std::string screen;
        std::string pane;
        ModalAnswers answers(harness.user());
        answers.then([&](TestUser& user) {
            screen = user.screen();
            pane = harness.output_text();
            user.queue_press(VK_RETURN);
        });
        ASSERT_EQ(harness.host().write_some(c.then), c.then.size());
        ASSERT_TRUE(run_until([&] { return !IsWindow(harness.window()); }));
        EXPECT_NE(screen.find("Compressed data corrupt"), std::string::npos) << screen;
        EXPECT_EQ(pane, c.shown);
        EXPECT_EQ(read_file("session.log"), c.shown);  // closed with the session
    }
}

// A fault met while a receive drain runs further up the stack (its text only queued) waits for
// that drain: the box comes once the text before the fault is shown.
TEST_F(MccpSession, AFaultMetDuringADrainWaitsForIt) {
    Deflater host;
    harness.host_sends(cmd(WILL, MCCP2) + START + host.sync("First words\r\n"));
    Session* session = harness.session();
    std::string pane;
    ModalAnswers answers(harness.user());
    answers.then([&](TestUser& user) {
        pane = harness.output_text();
        user.queue_press(VK_RETURN);
    });
    session->mode |= MODE_RECEIVE_DRAIN;  // as if a drain were running further up the stack
    harness.host_sends(host.sync("Last words\r\n") + "\x06\xff\xff\xff");
    advance_clock(1);  // the rounds' timer: the next round meets the fault, the drain still runs
    harness.run();
    EXPECT_EQ(harness.output_text(), "First words\r\n");
    EXPECT_EQ(session->readDeferred, 1);
    EXPECT_TRUE(IsWindow(harness.window()));
    session->mode &= static_cast<BYTE>(~MODE_RECEIVE_DRAIN);
    drain_receive_queue(session);
    ASSERT_TRUE(run_until([&] { return !IsWindow(harness.window()); }));
    EXPECT_EQ(pane, "First words\r\nLast words\r\n");
}

// The host sends much compressed text and closes at once: the close is told once all of it is
// shown and logged, not before. The close comes while text is drained (and waits for the drain),
// and the last text comes after megabytes of NUL bytes, which give the drain nothing to do.
TEST_F(MccpSession, TheHostsCloseWaitsForAllItsCompressedText) {
    start_log();
    std::string story;
    for (int i = 1; i <= 2000; ++i) {
        story += "Line " + std::to_string(i) + " of the story\r\n";
    }
    harness.host_sends(cmd(WILL, MCCP2));
    EXPECT_EQ(answered(), cmd(DO, MCCP2));
    const std::string bytes = START + deflated(story + std::string(4u << 20, '\0') + "The end\r\n");
    size_t sent = 0;
    ASSERT_TRUE(run_until([&] {
        sent += harness.host().write_some(std::string_view(bytes).substr(sent));
        return sent == bytes.size();
    }));
    harness.host().close();
    std::string screen;
    std::string pane;
    ModalAnswers answers(harness.user());
    answers.then([&](TestUser& user) {
        screen = user.screen();
        pane = harness.output_text();
        user.queue_press(VK_RETURN);
    });
    ASSERT_TRUE(run_until([&] { return !IsWindow(harness.window()); }));
    EXPECT_NE(screen.find("Connection closed"), std::string::npos) << screen;
    const std::string last = "Line 2000 of the story\r\nThe end\r\n";
    ASSERT_GE(pane.size(), last.size());
    EXPECT_EQ(pane.substr(pane.size() - last.size()), last);
    EXPECT_EQ(read_file("session.log"), story + "The end\r\n");
}

// A gigabyte from about a megabyte, with a line of text every so often in it (nothing else: NUL
// bytes, which telnet drops): it goes through a receive chunk at a time, the queues and the
// inflater stay within their bounds, the heap does not grow with it, and the session takes keys
// and sends a typed line meanwhile. With the lines far apart most rounds give the drain nothing,
// so the keys come in through the inflater's pauses alone. The test stops after the first 64 MB.
TEST(MccpBomb, ABombGoesThroughWithinBoundsAndTheSessionAnswersKeys) {
    const size_t MEGABYTE = 1u << 20;
    const std::string line = "You are hit by a falling rock.\r\n";
    for (size_t spacing : {size_t{16384}, MEGABYTE}) {
        SCOPED_TRACE(spacing);
        SessionHarness harness;
        MdiClientStandIn mdiClient;
        ASSERT_TRUE(harness.open());
        harness.connect();
        Session* session = harness.session();
        SetFocus(session->hwndInput);
        harness.host_sends(cmd(WILL, MCCP2));
        ASSERT_EQ(harness.host_received(), cmd(DO, MCCP2));
        harness.host().clear_received();

        std::string piece(MEGABYTE, '\0');
        for (size_t at = 0; at < piece.size(); at += spacing) {
            piece.replace(at, line.size(), line);
        }
        const std::string bytes = START + bomb(piece, 1024);
        ASSERT_LT(bytes.size(), 2 * MEGABYTE);
        session->logFile = _lcreat("bomb.log", 0);
        const size_t heapBefore = heap_in_use();
        size_t heapMost = heapBefore;
        int queuedMost = 0;
        int heldMost = 0;
        auto look = [&] {
            heapMost = std::max(heapMost, heap_in_use());
            queuedMost = std::max(
                {queuedMost, chunks_in(session->receiveQueue), chunks_in(session->displayQueue)});
            heldMost = std::max(heldMost, mccp_held(&session->mccp));
        };
        onOutputChange = look;
        const LONG target = static_cast<LONG>(64 * MEGABYTE / spacing * line.size());
        size_t sent = 0;
        LONG typedAt = -1;
        LONG answeredAt = -1;
        auto inflated_enough = [&] {
            sent += harness.host().write_some(std::string_view(bytes).substr(sent));
            harness.host().read_available();
            look();
            LONG logged = _llseek(session->logFile, 0, 1);
            if (typedAt < 0 && logged >= target / 2) {
                harness.user().queue_type("look");
                harness.user().queue_press(VK_RETURN);
                typedAt = logged;
            }
            if (answeredAt < 0 && !harness.host().received().empty()) {
                answeredAt = logged;
            }
            return logged >= target;
        };
        ASSERT_TRUE(run_until(inflated_enough));
        onOutputChange = nullptr;
        EXPECT_TRUE(mccp_compressing(&session->mccp));  // far from the bomb's end
        EXPECT_EQ(harness.host().received(), "look\r\n");
        if (spacing == MEGABYTE) {  // the line's echo came, but no line of the host's
            EXPECT_LT(answeredAt - typedAt, static_cast<LONG>(line.size()))
                << "the keys waited for the next line of text";
        }
        EXPECT_LE(queuedMost, MAX_QUEUED_CHUNKS);
        EXPECT_LE(heldMost, MCCP_HELD_SIZE);
        EXPECT_LT(heapMost - heapBefore, 8 * MEGABYTE);
        // Closed in the middle of the bomb: the inflater goes with the session.
        DestroyWindow(harness.window());
    }
}

}  // namespace
}  // namespace zirt::testing
