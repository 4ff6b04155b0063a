// A session window on the headless screen with a real loopback host behind it: what the session
// core's tests drive. The window procedure does what the session window does for the session core
// (create and destroy the session, give the input pane the focus, hand socket notifications on),
// and the session connects to the host as the program connects to any.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "support/loopback_peer.h"
#include "support/test_user.h"

struct Session;

namespace zirt::testing {

// Stands in for the MDI client while it lives (as `hwndMDIClient`): WM_MDIDESTROY destroys the
// window named, as the real one does. What the session posts there to end itself (the host's
// close, a read failure, `term`) then takes effect.
class MdiClientStandIn {
  public:
    MdiClientStandIn();
    ~MdiClientStandIn();
    MdiClientStandIn(const MdiClientStandIn&) = delete;
    MdiClientStandIn& operator=(const MdiClientStandIn&) = delete;

  private:
    HWND hwnd_ = 0;
};

class SessionHarness {
  public:
    explicit SessionHarness(const char* character = "Hero", const char* password = "");
    ~SessionHarness();

    // Opens the session window, whose creation connects it to the harness's loopback host (or,
    // with debugMode set, makes no connection); false when creation failed. The window is made
    // visible unless asked not to (the session then shows it once connected).
    bool open(bool visible = true);
    // Accepts the session's connection at the host and waits until both ends know.
    void connect();

    // The host writes; the program then runs until the text has been through the receive path.
    void host_sends(const std::string& bytes);
    // The host resets the connection (SO_LINGER 0); nothing of the program runs.
    void host_resets();
    // What the host has received so far.
    std::string host_received();
    // What the host received since the last call. The host acknowledges it at once, so that the
    // program's next small send is not held back for the acknowledgement (Nagle).
    std::string host_received_since();
    LoopbackPeer& host() { return host_; }
    LoopbackListener& listener() { return listener_; }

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
    std::size_t hostSeen_ = 0;
};

}  // namespace zirt::testing
