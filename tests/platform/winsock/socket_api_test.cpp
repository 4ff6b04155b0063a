// The socket calls outside asynchronous selection: startup, handles and their errors, addresses,
// the resolver, and blocking connections to real loopback peers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/winsock/winsock.h"
#include "support/loopback_peer.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

// Checks what the socket calls return and which error they leave, from calls made before any
// startup to a blocking exchange with a loopback peer. Many checks are tables of cases:
// expect_errors clears the last error before each call, so no case can pass on an error left by
// the one before. The SocketApi fixture starts the library for its tests and undoes every startup
// afterwards, while the plain tests count their own startups and cleanups.
sockaddr_in loopback_address(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

std::array<unsigned char, 4> bytes_of(std::uint32_t value) {
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

int connect_to(SOCKET s, const sockaddr_in& to) {
    return connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// The call is stored and runs only when expect_errors reaches it, so cases run in table order. The
// lambdas capture the test's locals by reference and must run while these exist.
struct ErrorCase {
    const char* name;
    std::function<int()> call;
    int error;
};

void expect_errors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        WSASetLastError(0);
        EXPECT_EQ(c.call(), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
}

class SocketApi : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(WSAStartup(0x0101, &data), 0); }
    void TearDown() override {
        // One cleanup undoes one startup, so the loop goes on until a failure shows that none is
        // left.
        while (WSACleanup() == 0) {
        }
    }

    WSADATA data{};
    TestUser user;
};

TEST(SocketStartup, VersionsFromOnePointOneOnAreServedAsOnePointOne) {
    struct Case {
        WORD requested;
        int result;
    };
    // The low byte is the major version and the high byte the minor: 0x0201 is 1.2 and 0x0002 is
    // 2.0, both answered with 1.1, while 0x0001 is 1.0 and refused.
    const Case cases[] = {{0x0101, 0},
                          {0x0201, 0},
                          {0x0002, 0},
                          {0x0001, WSAVERNOTSUPPORTED},
                          {0x0000, WSAVERNOTSUPPORTED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        WSADATA data{};
        // WSAStartup returns its error directly instead of leaving it for WSAGetLastError. A
        // refused startup is not counted, so only a successful one is cleaned up.
        ASSERT_EQ(WSAStartup(c.requested, &data), c.result);
        if (c.result == 0) {
            EXPECT_EQ(data.wVersion, 0x0101);
            EXPECT_GT(std::strlen(data.szDescription), 0u);
            EXPECT_EQ(WSACleanup(), 0);
        }
    }
    EXPECT_EQ(WSAStartup(0x0101, nullptr), WSAEFAULT);
}

TEST(SocketStartup, NothingWorksBeforeStartupAndCleanupsAreCounted) {
    TestUser user;
    char buffer[64] = {};
    sockaddr_in to = loopback_address(1);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(gethostbyname("localhost"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // Handle 1 names no socket, yet the error is not WSAENOTSOCK: the check for a startup comes
    // before the check of the handle.
    expect_errors({
        {"connect", [&] { return connect_to(1, to); }, WSANOTINITIALISED},
        {"recv", [&] { return recv(1, buffer, 1, 0); }, WSANOTINITIALISED},
        {"send", [&] { return send(1, buffer, 1, 0); }, WSANOTINITIALISED},
        {"closesocket", [&] { return closesocket(1); }, WSANOTINITIALISED},
        {"WSAAsyncSelect", [&] { return WSAAsyncSelect(1, 0, 0, 0); }, WSANOTINITIALISED},
        {"gethostname", [&] { return gethostname(buffer, 64); }, WSANOTINITIALISED},
        {"WSACleanup", [&] { return WSACleanup(); }, WSANOTINITIALISED},
    });

    WSADATA data{};
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(closesocket(s), 0) << "one startup is still in force";
    // Left open for the last cleanup to close.
    s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // Without a new startup, closesocket would fail with WSANOTINITIALISED and show nothing about
    // the old handle.
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR) << "the last cleanup closed it";
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST_F(SocketApi, OnlyIpv4StreamsAreMade) {
    struct Case {
        int family, type, protocol, error;
    };
    // Each refused row has one unsuitable value, so its error shows which argument was judged.
    // Protocol 0 lets the family and type choose TCP; IPPROTO_TCP names it outright.
    const Case cases[] = {{AF_INET, SOCK_STREAM, 0, 0},
                          {AF_INET, SOCK_STREAM, IPPROTO_TCP, 0},
                          {AF_UNSPEC, SOCK_STREAM, 0, WSAEAFNOSUPPORT},
                          {23, SOCK_STREAM, 0, WSAEAFNOSUPPORT},
                          {AF_INET, SOCK_DGRAM, 0, WSAESOCKTNOSUPPORT},
                          {AF_INET, SOCK_STREAM, 17, WSAEPROTONOSUPPORT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.family << "/" << c.type << "/" << c.protocol);
        SOCKET s = socket(c.family, c.type, c.protocol);
        if (c.error == 0) {
            EXPECT_NE(s, INVALID_SOCKET);
            EXPECT_EQ(closesocket(s), 0);
        } else {
            EXPECT_EQ(s, INVALID_SOCKET);
            EXPECT_EQ(WSAGetLastError(), c.error);
        }
    }
}

// The program keeps handles in a signed 16-bit field and tests them against -1.
TEST_F(SocketApi, HandlesAreSmallDistinctAndNotReissuedAtOnce) {
    SOCKET first = socket(AF_INET, SOCK_STREAM, 0);
    SOCKET second = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(first, INVALID_SOCKET);
    ASSERT_NE(second, INVALID_SOCKET);
    EXPECT_NE(first, second);
    for (SOCKET s : {first, second}) {
        EXPECT_NE(s, 0);
        // A handle above 0x7FFF would turn negative in 16 bits, and INVALID_SOCKET turns into
        // exactly -1, so live handles have to stay in the positive half.
        EXPECT_GT(static_cast<std::int16_t>(s), 0);
    }
    ASSERT_EQ(closesocket(first), 0);
    // If the number were reused at once, a stale handle still kept by the program would reach a
    // different connection.
    SOCKET third = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(third, first);
    EXPECT_EQ(static_cast<std::int16_t>(INVALID_SOCKET), -1);
}

TEST_F(SocketApi, CallsOnAnythingButALiveSocketFailWithNotSock) {
    SOCKET closed = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(closesocket(closed), 0);
    char buffer[8] = {};
    sockaddr_in to = loopback_address(1);
    for (SOCKET bad : {SOCKET{0}, closed, SOCKET{0x7000}, INVALID_SOCKET}) {
        SCOPED_TRACE(bad);
        // The calls run in the order written, before any check, so the error examined below is
        // that of closesocket; the others are checked for SOCKET_ERROR alone.
        const std::pair<const char*, int> results[] = {
            {"connect", connect_to(bad, to)},
            {"recv", recv(bad, buffer, sizeof buffer, 0)},
            {"send", send(bad, buffer, sizeof buffer, 0)},
            {"WSAAsyncSelect", WSAAsyncSelect(bad, 0, 0, 0)},
            {"closesocket", closesocket(bad)},
        };
        for (const auto& [name, result] : results) {
            SCOPED_TRACE(name);
            EXPECT_EQ(result, SOCKET_ERROR);
        }
        EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    }
}

TEST_F(SocketApi, BadArgumentsAndStatesHaveTheirErrors) {
    LoopbackListener listener;
    NotificationSink sink;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    char buffer[8] = {};
    sockaddr_in to = loopback_address(listener.port());
    sockaddr_in otherFamily = to;
    otherFamily.sin_family = AF_UNSPEC;
    sockaddr_in anyHost = to;
    anyHost.sin_addr.s_addr = INADDR_ANY;
    auto* name = reinterpret_cast<const sockaddr*>(&to);
    // All rows use the same unconnected socket and none may change its state, since the connect
    // after the table has to succeed on it.
    expect_errors({
        {"recv unconnected", [&] { return recv(s, buffer, 1, 0); }, WSAENOTCONN},
        {"send unconnected", [&] { return send(s, buffer, 1, 0); }, WSAENOTCONN},
        {"connect to nothing", [&] { return connect(s, nullptr, sizeof to); }, WSAEFAULT},
        {"connect short name", [&] { return connect(s, name, 8); }, WSAEFAULT},
        {"connect other family", [&] { return connect_to(s, otherFamily); }, WSAEAFNOSUPPORT},
        {"connect any host", [&] { return connect_to(s, anyHost); }, WSAEADDRNOTAVAIL},
        {"select no window", [&] { return WSAAsyncSelect(s, 0x7777, WM_USER, FD_READ); },
         WSAEINVAL},
        {"select unknown event", [&] { return WSAAsyncSelect(s, sink.hwnd(), WM_USER, 0x4000); },
         WSAEINVAL},
        {"select system message", [&] { return WSAAsyncSelect(s, sink.hwnd(), WM_TIMER, FD_READ); },
         WSAEINVAL},
    });
    // Had a refused selection made the socket non-blocking, this would be SOCKET_ERROR with
    // WSAEWOULDBLOCK.
    ASSERT_EQ(connect_to(s, to), 0) << "failed selections left the socket blocking";
    // These cases need the connection, or recv and send would stop at WSAENOTCONN. The peer has
    // sent nothing, so the arguments must be judged before recv would begin to wait.
    expect_errors({
        {"connect again", [&] { return connect_to(s, to); }, WSAEISCONN},
        {"recv into nothing", [&] { return recv(s, nullptr, 4, 0); }, WSAEFAULT},
        {"recv negative", [&] { return recv(s, buffer, -1, 0); }, WSAEFAULT},
        {"recv out of band", [&] { return recv(s, buffer, 1, MSG_OOB); }, WSAEOPNOTSUPP},
        {"send negative", [&] { return send(s, buffer, -1, 0); }, WSAEFAULT},
        {"send out of band", [&] { return send(s, buffer, 1, MSG_OOB); }, WSAEOPNOTSUPP},
    });
}

TEST(InetAddr, TakesExactlyFourDecimalPartsUpTo255) {
    TestUser user;
    WSADATA data{};
    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    struct Good {
        const char* text;
        std::array<unsigned char, 4> bytes;
    };
    const Good good[] = {{"127.0.0.1", {127, 0, 0, 1}},
                         {"0.0.0.0", {0, 0, 0, 0}},
                         {"192.168.10.254", {192, 168, 10, 254}},
                         {"255.255.255.254", {255, 255, 255, 254}},
                         {"010.001.0.9", {10, 1, 0, 9}}};
    for (const Good& g : good) {
        SCOPED_TRACE(g.text);
        EXPECT_EQ(bytes_of(inet_addr(g.text)), g.bytes);
    }
    // Short forms such as 1.2.3 and hexadecimal parts, which the classic BSD function accepts, are
    // refused here, as are stray blanks and dots.
    const char* const bad[] = {"",         "1.2.3",      "1.2.3.4.5", "256.1.1.1",  "1.2.3.4 ",
                               " 1.2.3.4", "1..2.3",     "a.b.c.d",   "1.2.3.-4",   "1.2.3.4.",
                               ".1.2.3",   "0x7f.0.0.1", "1,2,3,4",   "1.2.3.1000", "localhost"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(inet_addr(text), INADDR_NONE);
    }
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(ByteOrder, NetworkOrderIsMostSignificantByteFirst) {
    u_short shortValue = htons(0x1234);
    std::array<unsigned char, 2> shortBytes{};
    std::memcpy(shortBytes.data(), &shortValue, 2);
    EXPECT_EQ(shortBytes, (std::array<unsigned char, 2>{0x12, 0x34}));
    EXPECT_EQ(bytes_of(htonl(0x01020304)), (std::array<unsigned char, 4>{1, 2, 3, 4}));
    // A round trip would also succeed if neither function did anything, so the order itself is
    // proved by the byte checks above.
    EXPECT_EQ(ntohs(htons(0xBEEF)), 0xBEEF);
    EXPECT_EQ(ntohl(htonl(0xDEADBEEF)), 0xDEADBEEFu);
}

TEST_F(SocketApi, TheResolverKnowsLocalhostAndNotANameThatCannotExist) {
    // The result belongs to the library and a later lookup may overwrite it, so it is examined in
    // full before the next call.
    hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host->h_name, nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    ASSERT_NE(host->h_addr, nullptr);
    std::array<unsigned char, 4> first{};
    std::memcpy(first.data(), host->h_addr, 4);
    EXPECT_EQ(first, (std::array<unsigned char, 4>{127, 0, 0, 1}));
    ASSERT_NE(host->h_aliases, nullptr);

    EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

    char name[256] = {};
    const int size = sizeof name;  // a size_t size would choose <unistd.h>'s gethostname
    ASSERT_EQ(gethostname(name, size), 0);
    EXPECT_GT(std::strlen(name), 0u);
    // One byte holds only the terminating zero, and the name has at least one character, so the
    // call must fail instead of cutting the name short.
    EXPECT_EQ(gethostname(name, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
}

// Before WSAAsyncSelect a socket blocks as the classic calls do; the far end is ready first, so
// nothing waits for long.
TEST_F(SocketApi, ABlockingSocketConnectsSendsAndReceives) {
    LoopbackListener listener;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // The system completes the handshake for a listening socket before anyone accepts, so one
    // thread can play both ends and accept afterwards.
    ASSERT_EQ(connect_to(s, loopback_address(listener.port())), 0);
    LoopbackPeer peer;
    ASSERT_TRUE(pump_until([&] {
        peer = listener.accept();
        return peer.valid();
    }));
    ASSERT_EQ(send(s, "ping", 4, 0), 4);
    ASSERT_TRUE(pump_until([&] { return peer.received().size() >= 4; },
                           [&] { return peer.read_available() > 0; }));
    EXPECT_EQ(peer.received(), "ping");

    // The answer must be written before recv is called: a blocking recv with nothing waiting would
    // stop the very thread that has to write.
    ASSERT_EQ(peer.write_some("pong"), 4u);
    char buffer[16] = {};
    // MSG_PEEK leaves the bytes in place, so the next recv gets the same 4.
    ASSERT_EQ(recv(s, buffer, sizeof buffer, MSG_PEEK), 4);
    ASSERT_EQ(recv(s, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");
    peer.close();
    // The end of the stream is not used up by reading it: the second recv gives 0 again instead of
    // blocking or failing.
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
}

TEST_F(SocketApi, ABlockingConnectToAClosedPortIsRefused) {
    ClosedPort closed;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // The refusal comes back from the call itself, whereas a socket with a selection gets
    // WSAEWOULDBLOCK first and the refusal in its FD_CONNECT.
    EXPECT_EQ(connect_to(s, loopback_address(closed.port())), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

}  // namespace
}  // namespace zirt::testing
