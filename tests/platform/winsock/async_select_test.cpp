// Asynchronous selection against real loopback peers: connects, reads, closes, resets, cancelled
// notifications, and output to a host that stops reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/user/message_queue.h"
#include "platform/winsock/winsock.h"
#include "support/loopback_peer.h"
#include "support/test_clock.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

using zirt::platform::queued_output_bytes;

// Plays the part of a message-driven program: a socket is tied to the sink's window, and the tests
// pump messages until the sink has recorded the notifications they wait for. The fixture holds the
// sink, a listener and the accepted peer; connect_to joins them and then empties the sink, so that
// counts start from zero after the handshake. pump_until waits for what must happen, while settle
// gives what must not happen a chance to show. Where the far end has to read or write meanwhile, a
// second callable does that and tells whether anything moved.
constexpr long PROGRAM_EVENTS = FD_READ | FD_CONNECT | FD_CLOSE;  // 49, what the program selects
constexpr int SMALL_RECEIVE_BUFFER = 64 * 1024;

sockaddr_in loopback_address(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

// Enough PeekMessage calls for several of the loop's looks at the system: whatever could be
// posted by now has been, and has been dispatched.
void settle() {
    MSG msg{};
    // An empty peek does not end the loop: the number of calls, not the state of the queue, gives
    // the layer its turns.
    for (int i = 0; i < 1024; ++i) {
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
        }
    }
}

int open_descriptors() {
    int count = 0;
    // On Linux the iterator holds a descriptor of its own, which is counted too. It adds the same
    // one to both sides of a comparison, so only differences between counts mean anything.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Until a notification is posted, without taking it.
bool notification_queued() {
    MSG msg{};
    for (long i = 0; i < 1'000'000; ++i) {
        // PM_NOREMOVE leaves the message posted but undelivered, the state in which a caller wants
        // to end the selection.
        if (PeekMessage(&msg, 0, NotificationSink::MESSAGE, NotificationSink::MESSAGE,
                        PM_NOREMOVE)) {
            return true;
        }
    }
    return false;
}

class AsyncSelect : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data{};
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    }
    void TearDown() override {
        // Startups are counted, so cleanup repeats until it fails, which means none is left. The
        // last one to succeed also closes the sockets a test left open.
        while (WSACleanup() == 0) {
        }
        // The time-out is not tied to a socket, so a test's value would otherwise last into the
        // tests after it.
        zirt::platform::set_connect_timeout(0);
    }

    // The selection must come before connect, because it makes the socket non-blocking: only then
    // does connect return at once with WSAEWOULDBLOCK and leave its outcome to a message. The
    // checks are EXPECTs because gtest's ASSERTs cannot be used in a function that returns a
    // value.
    SOCKET start_connect(unsigned short port, long events = PROGRAM_EVENTS) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(s, INVALID_SOCKET);
        EXPECT_EQ(WSAAsyncSelect(s, sink.hwnd(), NotificationSink::MESSAGE, events), 0);
        sockaddr_in to = loopback_address(port);
        EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        return s;
    }

    // Connected, its FD_CONNECT (and FD_WRITE, if selected) taken, the far end accepted into peer.
    SOCKET connect_to(LoopbackListener& server, long events = PROGRAM_EVENTS) {
        SOCKET s = start_connect(server.port(), events);
        // A finished connect posts FD_WRITE besides FD_CONNECT when it is selected, so
        // PROGRAM_EVENTS waits for one notification and PROGRAM_EVENTS | FD_WRITE for two.
        size_t expected = (events & FD_WRITE) ? 2 : 1;
        EXPECT_TRUE(pump_until([&] { return sink.received().size() >= expected; }));
        EXPECT_TRUE(pump_until([&] {
            peer = server.accept();
            return peer.valid();
        }));
        sink.clear();
        return s;
    }

    // The end of the stream also stops the wait, so true alone does not prove that the bytes came,
    // and callers check the size as well. Asking for sent + 1 bytes waits for the close, since
    // only ended() can then make it true.
    bool peer_receives(size_t bytes) {
        return pump_until([&] { return peer.received().size() >= bytes || peer.ended(); },
                          [&] { return peer.read_available() > 0; });
    }

    // Sends `length` more bytes of the test sequence in one call.
    int send_sequence(SOCKET s, size_t* sent, size_t length) {
        // The text depends on its place in the stream, so the far end can detect a lost, repeated
        // or reordered byte. A refused send leaves *sent alone, and the next call starts again at
        // the same place.
        std::string piece = sequence_text(*sent, length);
        int result = send(s, piece.data(), static_cast<int>(length), 0);
        if (result > 0) {
            *sent += static_cast<size_t>(result);
        }
        return result;
    }

    TestUser user;
    NotificationSink sink;
    LoopbackListener listener;
    LoopbackPeer peer;
};

TEST_F(AsyncSelect, ASuccessfulConnectEndsInOneFdConnect) {
    SOCKET s = start_connect(listener.port());
    ASSERT_TRUE(pump_until([&] { return !sink.received().empty(); }));
    // The wait ends at the first notification; settling lets a surplus one arrive before the count
    // is checked.
    settle();
    ASSERT_EQ(sink.received().size(), 1u);
    EXPECT_EQ(sink.received()[0].socket, s);
    EXPECT_EQ(sink.received()[0].event, FD_CONNECT);
    EXPECT_EQ(sink.received()[0].error, 0u);
}

TEST_F(AsyncSelect, ARefusedConnectEndsInFdConnectWithTheError) {
    ClosedPort closed;
    SOCKET s = start_connect(closed.port());
    ASSERT_TRUE(pump_until([&] { return !sink.received().empty(); }));
    settle();
    ASSERT_EQ(sink.received().size(), 1u);
    EXPECT_EQ(sink.received()[0].event, FD_CONNECT);
    EXPECT_EQ(sink.received()[0].error, static_cast<unsigned>(WSAECONNREFUSED));
    char byte = 0;
    // A refused connect leaves a live but unconnected socket, so recv gives WSAENOTCONN and not
    // the refusal again.
    EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
}

// The listener's one place in its queue is taken and nobody accepts, so the connect's SYNs are
// dropped and only the layer's own time-out can end it. The clock crosses its wrap meanwhile.
TEST_F(AsyncSelect, AConnectNobodyAnswersTimesOutOnTheTickClock) {
    LoopbackListener full(0);
    LoopbackPeer filler = LoopbackPeer::connect_to(full.port());
    // The filler must be connected first, or the connect under test could take the free place and
    // succeed.
    ASSERT_TRUE(filler.wait_connected());
    for (DWORD timeout : {zirt::platform::DEFAULT_CONNECT_TIMEOUT, DWORD{500}}) {
        SCOPED_TRACE(timeout);
        zirt::platform::set_connect_timeout(timeout);
        // Starting half a time-out before the maximum puts the deadline past the wrap: 500 starts
        // at 0xFFFFFFFF - 250 and falls due at 249. Comparing plain tick values would go wrong
        // here, while unsigned subtraction gives the elapsed time.
        set_clock(0xFFFFFFFFu - timeout / 2);
        sink.clear();
        SOCKET s = start_connect(full.port());
        settle();
        // One tick short of the time-out nothing may be posted, and the next tick makes it due:
        // with 500, silence at 499 and FD_CONNECT at 500.
        advance_clock(timeout - 1);
        settle();
        EXPECT_TRUE(sink.received().empty());
        advance_clock(1);
        ASSERT_TRUE(pump_until([&] { return !sink.received().empty(); }));
        settle();
        ASSERT_EQ(sink.received().size(), 1u);
        EXPECT_EQ(sink.received()[0].event, FD_CONNECT);
        EXPECT_EQ(sink.received()[0].error, static_cast<unsigned>(WSAETIMEDOUT));
        closesocket(s);
    }
}

TEST_F(AsyncSelect, FdReadIsOfferedAgainOnlyAfterRecvAndOnlyWhileDataWaits) {
    SOCKET s = connect_to(listener);
    ASSERT_EQ(peer.write_some("0123456789abcdef"), 16u);
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) == 1; }));
    settle();
    EXPECT_EQ(sink.count(FD_READ), 1u) << "a reader that takes nothing hears nothing more";

    char buffer[64];
    // This takes 4 of the 16 bytes, so 12 still wait and one more FD_READ is due. The next recv
    // takes those 12 and leaves no cause for a third.
    ASSERT_EQ(recv(s, buffer, 4, 0), 4);
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) == 2; }))
        << "a reader that took part hears again";
    ASSERT_EQ(recv(s, buffer, sizeof buffer, 0), 12);
    settle();
    EXPECT_EQ(sink.count(FD_READ), 2u) << "nothing waits";
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    // Data that comes after the socket was drained must be announced afresh, or a program that
    // waits for messages would never read it.
    ASSERT_EQ(peer.write_some("more"), 4u);
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_READ) == 3; }));
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 4);
}

TEST_F(AsyncSelect, EveryByteIsOfferedBeforeAnOrderlyFdClose) {
    const std::string text = sequence_text(0, 20000);
    // With 7 the text needs at least 2858 reads, the last for a single byte; 1000 divides it
    // evenly; 32767 exceeds it, so one recv may empty the socket with the close right behind.
    for (int chunk : {7, 1000, 32767}) {
        SCOPED_TRACE(chunk);
        SOCKET s = connect_to(listener);
        std::string got;
        size_t gotAtClose = 0;
        sink.on_notification = [&](const Notification& notification) {
            if (notification.event == FD_READ) {
                std::string buffer(static_cast<size_t>(chunk), '\0');
                int count = recv(s, buffer.data(), chunk, 0);
                got.append(buffer, 0, count > 0 ? static_cast<size_t>(count) : 0);
            } else if (notification.event == FD_CLOSE) {
                // Recorded at the moment of FD_CLOSE, because a close that came too early could
                // still be followed by reads that make got complete.
                gotAtClose = got.size();
            }
        };
        size_t written = 0;
        ASSERT_TRUE(pump_until([&] { return sink.count(FD_CLOSE) > 0; },
                               [&] {
                                   size_t now =
                                       peer.write_some(std::string_view(text).substr(written));
                                   written += now;
                                   // Closing straight after the last write lets the close reach
                                   // the layer while text is still unread. valid() keeps later
                                   // turns from closing again.
                                   if (written == text.size() && peer.valid()) {
                                       peer.close();
                                   }
                                   return now > 0;
                               }));
        settle();
        EXPECT_EQ(gotAtClose, text.size());
        EXPECT_TRUE(got == text);
        EXPECT_EQ(sink.count(FD_CLOSE), 1u);
        EXPECT_EQ(sink.received().back().error, 0u);
        char byte = 0;
        EXPECT_EQ(recv(s, &byte, 1, 0), 0);
        // The handler refers to this pass's locals, so it must be gone before they are.
        sink.on_notification = nullptr;
        closesocket(s);
        sink.clear();
    }
}

TEST_F(AsyncSelect, AResetEndsInFdCloseWithConnReset) {
    SOCKET s = connect_to(listener);
    peer.reset();
    ASSERT_TRUE(pump_until([&] { return sink.count(FD_CLOSE) > 0; }));
    settle();
    // FD_CLOSE comes alone: a reset is not first offered as data to read. The error stays with the
    // socket, so the recv and the send below both report it.
    ASSERT_EQ(sink.received().size(), 1u);
    EXPECT_EQ(sink.received()[0].error, static_cast<unsigned>(WSAECONNRESET));
    char byte = 0;
    EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST_F(AsyncSelect, NotificationsOfAnEndedSelectionAreNeverDelivered) {
    struct Case {
        const char* name;
        void (*end)(SOCKET s, HWND window);
        size_t readsAfter;
    };
    const Case cases[] = {
        {"cancelled", [](SOCKET s, HWND window) { WSAAsyncSelect(s, window, 0, 0); }, 0},
        {"selected anew",
         [](SOCKET s, HWND window) {
             // The posted message is dropped, but the byte still waits and the new selection
             // offers it once. A count of 2 would mean that the old message was delivered too.
             WSAAsyncSelect(s, window, NotificationSink::MESSAGE, FD_READ);
         },
         1},
        {"closed", [](SOCKET s, HWND) { closesocket(s); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SOCKET s = connect_to(listener);
        ASSERT_EQ(peer.write_some("x"), 1u);
        // The FD_READ must already be in the queue, or the case would only show that nothing is
        // posted after the selection ends.
        ASSERT_TRUE(notification_queued());
        c.end(s, sink.hwnd());
        settle();
        EXPECT_EQ(sink.count(FD_READ), c.readsAfter);
        // In the "closed" case the handle is already gone, so this call fails with WSAENOTSOCK and
        // the result is ignored.
        closesocket(s);
        sink.clear();
    }
}

TEST_F(AsyncSelect, TextSentWhileConnectingArrivesOnceConnected) {
    SOCKET s = start_connect(listener.port());
    // Nothing is pumped between connect and send, so the program has not yet heard of a
    // connection, and still all 7 bytes must be taken and kept.
    ASSERT_EQ(send(s, "hello\r\n", 7, 0), 7);
    ASSERT_TRUE(pump_until([&] {
        peer = listener.accept();
        return peer.valid();
    }));
    ASSERT_TRUE(peer_receives(7));
    EXPECT_EQ(peer.received(), "hello\r\n");
}

// The program never looks at what send took, so a host that stops reading must not cost it a
// byte: 20 MB in 64 KB texts, the first 7 MB while the host reads nothing at all.
TEST_F(AsyncSelect, AHostThatStopsReadingStillGetsEveryByteInOrder) {
    constexpr size_t TOTAL = 20 << 20;
    constexpr size_t PIECE = 64 << 10;
    LoopbackListener slow(8, SMALL_RECEIVE_BUFFER);
    SOCKET s = connect_to(slow);
    size_t sent = 0;
    while (sent < (7 << 20)) {
        ASSERT_EQ(send_sequence(s, &sent, PIECE), static_cast<int>(PIECE));
        settle();
    }
    // If the system's own buffers had swallowed all 7 MB, the layer's queue would not have been
    // tested at all.
    ASSERT_GT(queued_output_bytes(s), 0u) << "the host's stall never reached the layer";
    while (sent < TOTAL) {
        // A send that would pass MAX_SOCKET_OUTPUT is refused whole, so the loop waits for room
        // for a full piece. The reads at the far end are what make the queue shrink.
        ASSERT_TRUE(pump_until(
            [&] { return queued_output_bytes(s) + PIECE <= zirt::platform::MAX_SOCKET_OUTPUT; },
            [&] { return peer.read_available() > 0; }));
        ASSERT_EQ(send_sequence(s, &sent, PIECE), static_cast<int>(PIECE));
    }
    ASSERT_TRUE(peer_receives(TOTAL));
    EXPECT_EQ(peer.received().size(), TOTAL);
    EXPECT_EQ(first_sequence_mismatch(peer.received()), std::string_view::npos);
}

TEST_F(AsyncSelect, ATextPastTheBoundFailsWholeAndFdWriteTellsWhenThereIsRoom) {
    constexpr size_t PIECE = 1 << 20;
    LoopbackListener slow(8, SMALL_RECEIVE_BUFFER);
    SOCKET s = connect_to(slow, PROGRAM_EVENTS | FD_WRITE);
    size_t sent = 0;
    int result = 0;
    // A piece is taken whole or not at all, so the loop ends at the first refusal with sent at the
    // last accepted byte.
    while ((result = send_sequence(s, &sent, PIECE)) == static_cast<int>(PIECE)) {
        ASSERT_LT(sent, size_t{64} << 20) << "the bound never applied";
    }
    EXPECT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOBUFS);
    EXPECT_LE(queued_output_bytes(s), zirt::platform::MAX_SOCKET_OUTPUT);
    // connect_to cleared the FD_WRITE of the connect, so the one awaited below is owed to the
    // refused send.
    EXPECT_TRUE(sink.received().empty());

    ASSERT_TRUE(pump_until([&] { return sink.count(FD_WRITE) > 0; },
                           [&] { return peer.read_available() > 0; }));
    // FD_WRITE comes when the queue has run empty, not as soon as it drops below the bound.
    EXPECT_EQ(queued_output_bytes(s), 0u);
    ASSERT_EQ(closesocket(s), 0);
    ASSERT_TRUE(peer_receives(sent + 1));
    EXPECT_TRUE(peer.ended());
    EXPECT_EQ(peer.received().size(), sent) << "the refused text left nothing behind";
    EXPECT_EQ(first_sequence_mismatch(peer.received()), std::string_view::npos);
}

// A host that floods the program while it sends its last line and closes: a close with unread
// input would make the system reset the connection and drop what it still holds to send. The
// closed socket keeps reading (and dropping) the flood until all it sent has been taken.
TEST_F(AsyncSelect, TheLastLineReachesAHostThatFloodsTheProgramAsItCloses) {
    const std::string flood(64 * 1024, 'f');
    for (size_t before : {size_t{0}, size_t{3} << 20}) {
        SCOPED_TRACE(before == 0 ? "only the last line" : "megabytes, then the last line");
        LoopbackListener slow(8, SMALL_RECEIVE_BUFFER);
        SOCKET s = connect_to(slow);
        // The program never calls recv, so the buffers fill until a write takes nothing. This
        // guarantees unread input at the time of the close.
        while (peer.write_some(flood) > 0) {  // until the program's side is full
        }
        size_t sent = 0;
        while (sent < before) {
            ASSERT_EQ(send_sequence(s, &sent, 1 << 20), 1 << 20);
        }
        const std::string last = "QUIT\r\n";
        ASSERT_EQ(send(s, last.data(), static_cast<int>(last.size()), 0),
                  static_cast<int>(last.size()));
        // Counted while s is still open; the peer stays open too, so a lower count later means
        // that the layer has let go of the closed socket.
        int open = open_descriptors();
        ASSERT_EQ(closesocket(s), 0);
        ASSERT_TRUE(pump_until([&] { return peer.ended(); },
                               [&] {
                                   // The write comes first and its result is kept, so that every
                                   // turn both floods and reads. Written directly into the ||, it
                                   // would be skipped whenever the read got something.
                                   bool wrote = peer.write_some(flood) > 0;
                                   return peer.read_available() > 0 || wrote;
                               }));
        ASSERT_EQ(peer.received().size(), sent + last.size());
        EXPECT_EQ(first_sequence_mismatch(peer.received().substr(0, sent)), std::string::npos);
        EXPECT_EQ(peer.received().substr(sent), last);
        // Closed for good once the host has it all, long before the linger limit.
        int floods = 0;
        // The turn count bounds the wait: past 10000 it ends and the check below decides. The
        // clock is not advanced, as the close must not need the linger limit.
        EXPECT_TRUE(pump_until([&] { return open_descriptors() < open || floods > 10000; },
                               [&] { return ++floods, peer.write_some(flood) > 0; }));
        EXPECT_LT(open_descriptors(), open);
        peer = LoopbackPeer();
    }
}

TEST_F(AsyncSelect, OutputBufferedAtCloseDrainsInTheBackgroundUntilItsLimit) {
    for (bool hostReadsInTime : {true, false}) {
        SCOPED_TRACE(hostReadsInTime ? "host reads in time" : "host reads too late");
        LoopbackListener slow(8, SMALL_RECEIVE_BUFFER);
        SOCKET s = connect_to(slow);
        size_t sent = 0;
        while (sent < (7 << 20)) {
            ASSERT_EQ(send_sequence(s, &sent, 1 << 20), 1 << 20);
        }
        ASSERT_GT(queued_output_bytes(s), 0u);
        int open = open_descriptors();
        ASSERT_EQ(closesocket(s), 0);
        settle();
        if (!hostReadsInTime) {
            // At the limit the layer gives up the socket together with its queued output, so the
            // host gets only what the system had already taken.
            advance_clock(zirt::platform::CLOSE_LINGER_LIMIT);
            settle();
        }
        ASSERT_TRUE(peer_receives(sent + 1));
        EXPECT_TRUE(peer.ended());
        if (hostReadsInTime) {
            EXPECT_EQ(peer.received().size(), sent);
            // Nothing arrives to wake the closed socket: the layer looks again within
            // milliseconds and lets go of it once the host has acknowledged everything.
            peer.acknowledge_now();
            settle();
            // The acknowledgement wakes nothing, so the descriptor is still held until the clock
            // moves on by the 20 ticks below.
            EXPECT_EQ(open_descriptors(), open);
            advance_clock(20);
            settle();
        } else {
            EXPECT_LT(peer.received().size(), sent);
        }
        EXPECT_LT(open_descriptors(), open);
        // For the late host this checks a prefix: the stream may be cut short but must have no
        // gap.
        EXPECT_EQ(first_sequence_mismatch(peer.received()), std::string_view::npos);
        peer = LoopbackPeer();
    }
}

}  // namespace
}  // namespace zirt::testing
