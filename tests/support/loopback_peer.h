// Both ends of real loopback connections for the socket layer's tests.
//
// The far end (LoopbackListener, LoopbackPeer) is plain POSIX on 127.0.0.1, non-blocking and
// driven from the test's own loop, so a test never sleeps and every server it starts is gone when
// the objects are. The near end is the program's: NotificationSink is a window that records the
// socket notifications it is sent, and pump_until runs the message loop until a condition holds.
//
// This header keeps the POSIX socket headers out (tests include winsock.h, whose names clash).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/messages.h"

namespace zirt::testing {

class LoopbackPeer {
  public:
    LoopbackPeer() = default;
    explicit LoopbackPeer(int descriptor) : descriptor_(descriptor) {}
    LoopbackPeer(LoopbackPeer&& other) noexcept;
    LoopbackPeer& operator=(LoopbackPeer&& other) noexcept;
    ~LoopbackPeer();

    bool valid() const { return descriptor_ >= 0; }
    // As much as the connection takes now.
    std::size_t write_some(std::string_view bytes);
    // Every byte, waiting in poll() while the connection is full (for a writer on its own thread).
    bool write_all(const char* bytes, std::size_t length);
    // Reads what has arrived into received(); at the end of the stream (or a reset) ended() holds.
    // Returns the bytes read by this call.
    std::size_t read_available();
    const std::string& received() const { return received_; }
    void clear_received() { received_.clear(); }
    bool ended() const { return ended_; }
    bool was_reset() const { return reset_; }

    // Waits in poll() until a connection of connect_to is established; false if it is not.
    bool wait_connected();

    // Sends now the acknowledgement of what was read that the system may hold back for tens of
    // milliseconds of real time (a delayed ACK), so that the other side learns at once that
    // everything it sent has arrived.
    void acknowledge_now();

    void close();  // orderly: the other side reads the end of the stream
    // The end of the stream for the other side, which this one still reads from (a half-close):
    // anything sent after the other side saw the end still arrives.
    void close_sending();
    void reset();  // SO_LINGER 0: the other side sees the connection reset

    // A non-blocking connection of its own to a loopback port (e.g. to fill a listen backlog).
    static LoopbackPeer connect_to(unsigned short port);

  private:
    int descriptor_ = -1;
    std::string received_;
    bool ended_ = false;
    bool reset_ = false;
};

class LoopbackListener {
  public:
    // receiveBuffer > 0 sets SO_RCVBUF for the connections it accepts, so that a peer that stops
    // reading fills up soon.
    explicit LoopbackListener(int backlog = 8, int receiveBuffer = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    unsigned short port() const { return port_; }  // host order
    // The next connection waiting; an invalid peer when none is.
    LoopbackPeer accept();

  private:
    int descriptor_ = -1;
    unsigned short port_ = 0;
};

// A loopback port nobody listens on: bound (so nobody else can take it) but never listening, so a
// connect to it is refused.
class ClosedPort {
  public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    unsigned short port() const { return port_; }

  private:
    int descriptor_ = -1;
    unsigned short port_ = 0;
};

struct Notification {
    unsigned socket;
    unsigned event;
    unsigned error;
};

// A hidden window that takes socket notifications as the program's window does (message 1025).
class NotificationSink {
  public:
    static constexpr UINT MESSAGE = WM_USER + 1;

    NotificationSink();
    ~NotificationSink();
    NotificationSink(const NotificationSink&) = delete;
    NotificationSink& operator=(const NotificationSink&) = delete;

    HWND hwnd() const { return hwnd_; }
    const std::vector<Notification>& received() const { return received_; }
    std::size_t count(unsigned event) const;
    void clear() { received_.clear(); }
    // Runs inside the window procedure, after the notification was recorded.
    std::function<void(const Notification&)> on_notification;

  private:
    static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = 0;
    std::vector<Notification> received_;
};

// Dispatches messages (PeekMessage, so nothing ever blocks) until done() holds, calling step()
// (the far end's work; true when it made progress) between messages. False when neither messages
// nor steps made progress for a long run of iterations.
bool pump_until(const std::function<bool()>& done, const std::function<bool()>& step = {});

// A text of `length` bytes whose content depends on where in the stream it starts, so that a
// lost, doubled or moved byte shows.
std::string sequence_text(std::size_t offset, std::size_t length);
// The first offset at which `received` differs from the sequence from 0, or npos.
std::size_t first_sequence_mismatch(std::string_view received);

}  // namespace zirt::testing
