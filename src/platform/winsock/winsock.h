// The socket stack, version 1.1, as the program sees it: TCP streams over IPv4, the host-name
// resolver, byte order helpers and asynchronous selection through window messages.
//
// These names are the ones the POSIX socket headers use too (socket, connect, sockaddr_in,
// hostent...), with other types. Code that includes this header must never include
// <sys/socket.h>, <netinet/in.h>, <arpa/inet.h> or <netdb.h>; the functions have C++ linkage, so
// they do not meet the C library's symbols at link time.
//
// Behaviour the program relies on, beyond the classic contract:
// - send never takes part of a text. What the connection cannot take at once is kept in the
//   socket's output buffer (at most MAX_SOCKET_OUTPUT bytes) and written, in order, as the
//   connection drains; a text that would overflow the buffer fails whole with WSAENOBUFS. A send
//   while a non-blocking connect is under way is kept the same way. closesocket lets buffered
//   output drain in the background, reading and dropping what the peer still sends, until the peer
//   has acknowledged all of it or CLOSE_LINGER_LIMIT ms of GetTickCount have passed: a host that
//   floods the program still gets the program's last line.
// - Notifications are posted, so they reach the window in queue order with every other posted
//   message. They travel through a hidden window of the layer's own, which drops any notification
//   that was posted before the socket's selection was changed, cancelled or the socket closed: once
//   WSAAsyncSelect or closesocket returns, no notification of the earlier selection is delivered.
//   A message loop that filters by window (PeekMessage with an hwnd) does not see them.
// - A non-blocking connect fails with WSAETIMEDOUT after the connect time-out, measured on
//   GetTickCount. A blocking connect waits at most as long in real time.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/types.h"
#include "platform/user/messages.h"

// u_char, u_short, u_int and u_long are the C library's (<sys/types.h>, which nearly every system
// header brings in). Its u_long is wider than the stack's 32 bits, so 32-bit quantities (addresses
// in network order) are declared as std::uint32_t here; a u_long holds them all the same.

// A 16-bit handle from the layer's own table: never 0, and below 0x8000 so that it stays positive
// in a signed 16-bit field. A closed handle is reissued only after all others.
using SOCKET = std::uint16_t;
inline constexpr SOCKET INVALID_SOCKET = 0xFFFF;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_UNSPEC = 0;
inline constexpr int AF_INET = 2;
inline constexpr int PF_INET = AF_INET;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr int IPPROTO_IP = 0;
inline constexpr int IPPROTO_TCP = 6;

inline constexpr int MSG_OOB = 0x1;
inline constexpr int MSG_PEEK = 0x2;
inline constexpr int MSG_DONTROUTE = 0x4;

inline constexpr std::uint32_t INADDR_ANY = 0x00000000;
inline constexpr std::uint32_t INADDR_LOOPBACK = 0x7F000001;  // host order, as classically
inline constexpr std::uint32_t INADDR_NONE = 0xFFFFFFFF;

struct in_addr {
    union {
        struct {
            u_char s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            u_short s_w1, s_w2;
        } S_un_w;
        std::uint32_t S_addr;
    } S_un;
};
#define s_addr S_un.S_addr

struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    u_short sin_port;  // network order
    in_addr sin_addr;  // network order
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr) == 16);

// The first address, as 4 bytes in network order.
struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0]

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// Asynchronous selection events; a notification carries one in the low word of lParam and the
// error (0 or a WSAE code) in the high word.
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

constexpr WORD WSAGETSELECTEVENT(LPARAM lParam) {
    return LOWORD(lParam);
}
constexpr WORD WSAGETSELECTERROR(LPARAM lParam) {
    return HIWORD(lParam);
}
constexpr LONG WSAMAKESELECTREPLY(WORD event, WORD error) {
    return MAKELONG(event, error);
}

// Error numbers, as the stack numbers them.
inline constexpr int WSABASEERR = 10000;
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEPFNOSUPPORT = 10046;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETOOMANYREFS = 10059;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAELOOP = 10062;
inline constexpr int WSAENAMETOOLONG = 10063;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// Startup and errors. WSAStartup returns 0 or an error number; it accepts any version from 1.1 on
// and reports 1.1. Calls are counted: the last WSACleanup closes every socket still open, and
// every lingering close, after one last write that does not wait. Until WSAStartup succeeds every
// other call fails with WSANOTINITIALISED (byte order helpers excepted).
int WSAStartup(WORD versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// The resolver. gethostbyname blocks; its entry stays valid until the next call.
// <unistd.h> declares a gethostname(char*, size_t) too: a call with a size_t size (sizeof) reaches
// that one, which differs only in not checking for WSAStartup.
int gethostname(char* name, int size);
hostent* gethostbyname(const char* name);
// Dotted decimal a.b.c.d (each 0..255) in network order, or INADDR_NONE.
std::uint32_t inet_addr(const char* text);

u_short htons(u_short value);
u_short ntohs(u_short value);
std::uint32_t htonl(std::uint32_t value);
std::uint32_t ntohl(std::uint32_t value);

// Streams. A socket blocks until WSAAsyncSelect is first called on it; from then on it does not.
SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int connect(SOCKET s, const sockaddr* name, int nameLength);
int recv(SOCKET s, char* buffer, int length, int flags);
int send(SOCKET s, const char* buffer, int length, int flags);

// Selects the events hwnd is told of: `message` is posted with the socket in wParam and
// WSAMAKESELECTREPLY(event, error) in lParam; events 0 cancels. The message must be WM_USER or
// above. From the first call on the socket no longer blocks. Each selection starts afresh: it is
// told of data that waits, of an end of the stream found before, and that a connected socket can
// send.
// - FD_CONNECT once when a connect ends: 0, or WSAECONNREFUSED, WSAETIMEDOUT, WSAENETUNREACH,
//   WSAEHOSTUNREACH.
// - FD_READ while data waits; after one, the next only once recv has been called.
// - FD_CLOSE once, when the stream has ended and every byte before the end has been offered (with
//   FD_READ not selected, as soon as the peer closes): 0 for an orderly close, WSAECONNRESET for a
//   reset, WSAECONNABORTED for a connection that failed otherwise.
// - FD_WRITE after a successful connect, and after a send refused with WSAENOBUFS once the output
//   buffer has drained.
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events);

namespace zirt::platform {

// TLS, an extension of the layer's own. make_tls_socket, called before connect, makes the socket
// a TLS client: the connect then ends only once the handshake has and the host's certificate has
// been accepted, and from there on recv, send, closesocket and the notifications behave as for a
// plain socket, carrying the application's bytes (FD_READ comes only when some can be read; a
// record or handshake that needs more bytes waits in the loop like any other I/O). The connect
// time-out covers the handshake.
//
// The certificate is accepted when it verifies against the system's trusted roots (the
// library's default paths) for `hostName` (a DNS name, or a dotted IPv4 address matched against
// the certificate's IP addresses), and the pin, when given, is its SHA-256 fingerprint. A
// certificate that does not verify is accepted only when it matches the pin. Anything else ends
// the connect with FD_CONNECT and one of the errors below; tls_failure then tells why until
// the socket is closed. Nothing is ever accepted without one of those two grounds.
inline constexpr int TLS_ECERTUNKNOWN = 12001;  // does not verify and no pin given
inline constexpr int TLS_ECERTCHANGED = 12002;  // the fingerprint differs from the pin given
inline constexpr int TLS_EREFUSED = 12003;      // the host ended the handshake with an alert
inline constexpr int TLS_EPROTOCOL = 12004;     // the host does not speak TLS (or no version fits)
inline constexpr int TLS_ERESET = 12005;        // the connection ended during the handshake
inline constexpr int TLS_EFAILED = 12006;       // any other failure of the handshake

inline constexpr int TLS_FINGERPRINT_SIZE = 65;  // SHA-256 as 64 hex digits and the terminator
inline constexpr int TLS_DETAIL_SIZE = 160;

struct TlsFailure {
    int error;                               // one of the TLS_E values
    char detail[TLS_DETAIL_SIZE];            // the library's reason, in words
    char fingerprint[TLS_FINGERPRINT_SIZE];  // of the host's certificate; "" when none came
};

// 0, or SOCKET_ERROR with WSAEISCONN / WSAEINVAL (connected, connecting or already TLS),
// WSAEFAULT (no host name) or WSAENOBUFS (the library could not be set up). `pin` may be null.
int make_tls_socket(SOCKET s, const char* hostName, const char* pin);
bool is_tls_socket(SOCKET s);
// The reason the last handshake of a TLS socket failed; false when it has not failed.
bool tls_failure(SOCKET s, TlsFailure* failure);

inline constexpr DWORD DEFAULT_CONNECT_TIMEOUT = 75000;
inline constexpr unsigned long MAX_SOCKET_OUTPUT = 8ul * 1024 * 1024;
// How long output sent before closesocket may take to reach the peer before it is dropped.
inline constexpr DWORD CLOSE_LINGER_LIMIT = 5000;

// Test seams: the connect time-out in milliseconds (0 restores the default), and the bytes a
// socket holds in its output buffer (0 for an unknown socket).
void set_connect_timeout(DWORD milliseconds);
unsigned long queued_output_bytes(SOCKET s);

}  // namespace zirt::platform
