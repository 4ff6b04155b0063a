// A session window on the headless screen with a real loopback host behind it: what the session
// core's tests drive. The window procedure does what the session window does for the session core
// (create and destroy the session, give the input pane the focus, hand socket notifications on).
#pragma once

#include <functional>
#include <string>

#include "support/loopback_peer.h"
#include "support/test_user.h"

struct Session;

namespace zirt::testing {

class SessionHarness {
  public:
    explicit SessionHarness(const char* character = "Hero", const char* password = "");
    ~SessionHarness();

    // Opens the session window; false when creation failed.
    bool open();
    // Connects the session to a fresh loopback host and waits until both ends know.
    void connect();

    // The host writes; the program then runs until the text has been through the receive path.
    void host_sends(const std::string& bytes);
    // The host resets the connection (SO_LINGER 0); nothing of the program runs.
    void host_resets();
    // What the host has received so far.
    std::string host_received();

    std::string output_text() const;
    Session* session() const;
    HWND window() const { return hwnd_; }
    TestUser& user() { return user_; }
    int run() { return user_.run_until_idle(); }

  private:
    TestUser user_;
    HWND hwnd_ = 0;
    LoopbackListener listener_;
    LoopbackPeer host_;
};

}  // namespace zirt::testing
