// A hostile game host for the real zirt in a pseudo-terminal: a loopback listener whose one
// connection is served by a script on a thread of its own, so that the host writes however much
// and however fast it likes while the test reads the terminal. Everything the connection brings
// is kept, so that a test can tell when a typed line reached the host. The thread stops when the
// object goes: every wait on it is a bounded poll that looks at the stop flag.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace zirt::testing {

class HostConnection {
  public:
    explicit HostConnection(int fd, const std::atomic<bool>& stop, class ThreadedHost& host)
        : fd_(fd), stop_(stop), host_(host) {}
    // Every byte, taking in what the client sends meanwhile; false once the client is gone or
    // the host is stopping.
    bool send(std::string_view bytes);
    // Reads until `text` has arrived (from the start of the connection); false as above.
    bool wait_for(std::string_view text);
    // Lets `milliseconds` pass, taking in what the client sends; false as above. A host's pace,
    // never a test's way of waiting for the program.
    bool pause(int milliseconds);
    bool stopping() const { return stop_.load(); }

  private:
    bool take_input();
    int fd_;
    const std::atomic<bool>& stop_;
    ThreadedHost& host_;
};

class ThreadedHost {
  public:
    using Script = std::function<void(HostConnection&)>;

    explicit ThreadedHost(Script script);
    ~ThreadedHost();
    ThreadedHost(const ThreadedHost&) = delete;
    ThreadedHost& operator=(const ThreadedHost&) = delete;

    unsigned short port() const { return port_; }
    // What the client has sent so far.
    std::string received();
    // Waits (bounded) until the client has sent `text`.
    bool wait_received(std::string_view text, int milliseconds);
    // Whether the script has returned.
    bool script_done() const { return done_.load(); }

  private:
    friend class HostConnection;
    void serve(Script script);
    void add_received(const char* bytes, std::size_t count);

    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string received_;
    std::thread thread_;
};

}  // namespace zirt::testing
