// The socket layer's own records, shared by its files (never by program code).
//
// One record per issued SOCKET. Its descriptor is always non-blocking underneath; "blocking" is a
// property of the record, emulated by waiting in poll() where the classic call would block.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/winsock/tls_link.h"
#include "platform/winsock/winsock.h"

namespace zirt::platform::winsock {

// Bytes the program sent that the connection has not taken yet, oldest first.
class OutputBuffer {
  public:
    bool empty() const { return head_ == bytes_.size(); }
    std::size_t size() const { return bytes_.size() - head_; }
    void append(const char* data, std::size_t length);
    void clear();
    // Writes as much as the descriptor takes now: 0, or the errno that ended the connection.
    int flush_to(int descriptor);

  private:
    std::vector<char> bytes_;
    std::size_t head_ = 0;
};

enum class Phase { Idle, Connecting, Connected };

struct Selection {
    HWND hwnd = 0;
    UINT message = 0;
    long events = 0;
    DWORD generation = 0;  // never 0 once selected; tells stale notifications from current ones
};

struct Socket {
    SOCKET handle = 0;
    int descriptor = -1;
    unsigned source = 0;  // the I/O source, 0 until first needed
    short polled = 0;     // the events the source waits for now
    Phase phase = Phase::Idle;
    bool nonBlocking = false;  // set for good by the first WSAAsyncSelect
    DWORD connectStarted = 0;
    Selection selection;
    // Offers made to the current selection: FD_READ stays outstanding until the next recv, and
    // FD_CLOSE is made once.
    bool readOffered = false;
    bool closeOffered = false;
    bool writeOwed = false;  // FD_WRITE is due once a send refused for lack of room can succeed
    // The end of the input, once a read found it; recv repeats it from then on.
    bool inputEnded = false;
    int endError = 0;
    int sendError = 0;  // what ended the output side, 0 while it works
    // Bytes as they go on the wire: a TLS socket's records, its application bytes being in `tls`.
    OutputBuffer output;
    TlsLinkPtr tls;  // set by make_tls_socket, for the socket's life
};

// The table (socket_table.cpp). Records stay at one address for their lifetime.
Socket* find_socket(SOCKET handle);
Socket* add_socket(int descriptor);  // null when the table is full
void remove_socket(SOCKET handle);
std::vector<Socket*> all_sockets();
unsigned short max_sockets();

int error_from_errno(int error);
// What a failed connect reports in FD_CONNECT or from a blocking connect.
int connect_error_from_errno(int error);
bool is_connect_outcome(int error);  // errno values a connect attempt can end with
int fail(int error);                 // sets the last error, returns SOCKET_ERROR

// The API's entry check (socket_api.cpp): the layer is started and the handle is a socket, else
// the last error is set and null returned. Deadlines are checked on the way.
Socket* checked_socket(SOCKET handle);
bool check_started();

// Events (socket_events.cpp): polling, notifications, time-outs.
void update_polling(Socket& socket);
void forget_polling(Socket& socket);
// Posts one notification for the socket's current selection (nothing when not selected).
void notify(Socket& socket, long event, int error);
// The TCP connect has ended; a TLS socket's handshake starts then.
void finish_connect(Socket& socket, int errnoValue);
// FD_CONNECT 0 and FD_WRITE, buffered output on its way.
void become_connected(Socket& socket);
// The read side ended (error 0 for an orderly close): FD_CLOSE is offered if selected.
void end_input(Socket& socket, int error);
// Writes buffered output; on failure records the error and drops the rest.
void flush_output(Socket& socket);
// A TLS socket's handshake, advanced by what has arrived: FD_CONNECT once it has an outcome.
void advance_handshake(Socket& socket);
// A TLS socket whose library holds application bytes is offered them: the descriptor's readiness
// would not tell of them.
void offer_held_input(Socket& socket);
// Times out connects and lingering closes that are due, and sets the timer for the next one.
// watch_deadlines: a new deadline exists (a connect started, a close began to linger).
void check_deadlines();
void watch_deadlines();
DWORD connect_timeout();
// Destroys the hidden window that carries notifications (queued ones go with it).
void destroy_relay();

// Lingering closes (lingering_close.cpp). linger takes the descriptor of a closed socket, writes
// its unsent output in the background and reads and drops its input until the peer has
// acknowledged everything, for at most CLOSE_LINGER_LIMIT ms, then closes it (at once when nothing
// is left to wait for).
void linger(int descriptor, OutputBuffer&& output);
// Closes the lingering descriptors whose time is up; ms to the next one due, -1 when none is left.
long expire_lingering(DWORD now);
// One last write attempt for each, then closed.
void close_all_lingering();

}  // namespace zirt::platform::winsock
