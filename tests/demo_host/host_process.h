// The demo host as its tests see it: the real executable in a process of its own, and plain POSIX
// loopback clients that talk to it. Every wait is on a descriptor, bounded, never a sleep.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace zirt::testing {

class HostProcess {
  public:
    // Starts the host on a free port with these options; port() is 0 when it did not start.
    explicit HostProcess(std::vector<std::string> options = {});
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    unsigned short port() const { return port_; }
    // Sends the signal and waits for the host to end: its exit status, or -1 when it did not
    // exit on its own (killed by a signal, or still running after the bound).
    int stop(int signal);
    // What the host has logged on standard error so far.
    std::string log() const;
    bool running() const;

  private:
    pid_t pid_ = -1;
    int exitWatch_ = -1;  // becomes readable when the process ends
    std::string logPath_;
    unsigned short port_ = 0;
};

class HostClient {
  public:
    // receiveBuffer > 0 sets SO_RCVBUF before connecting, so a client that stops reading holds
    // up its host soon.
    explicit HostClient(unsigned short port, int receiveBuffer = 0);
    ~HostClient();
    HostClient(HostClient&& other) noexcept;
    HostClient(const HostClient&) = delete;
    HostClient& operator=(const HostClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Every byte, waiting while the connection is full; false when the host is gone.
    bool send(std::string_view bytes);
    bool line(std::string_view text) { return send(std::string(text) + "\r\n"); }
    // Reads until `text` arrives after the end of the last wait: what arrived from there to the
    // end of `text`. Nothing when the stream ends or the bound passes first.
    std::optional<std::string> until(std::string_view text);
    // Reads until `done` holds for all received so far (at once if it does already); false when
    // the stream ends or the bound passes first.
    bool until_all(const std::function<bool(const std::string&)>& done);
    // Reads until the host ends the stream (orderly or by reset); false when the bound passes.
    bool until_end();
    const std::string& received() const { return received_; }
    bool was_reset() const { return reset_; }

  private:
    // Waits for and reads what comes next; false at the end of the stream or after the bound.
    bool read_more();

    int fd_ = -1;
    std::string received_;
    std::size_t seen_ = 0;
    bool ended_ = false;
    bool reset_ = false;
    bool stalled_ = false;  // a wait ran out of time
};

// A client that has answered the host's questions: "What is your name?", "Password:", and seen
// "Welcome, NAME." (the name as the host writes it: first letter capital).
HostClient logged_in(unsigned short port, std::string_view name, std::string_view password = "pw",
                     int receiveBuffer = 0);

}  // namespace zirt::testing
