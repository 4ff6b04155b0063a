// The window class that tests and benchmarks put a session in, doing for the session core what the
// session window does: create (and so connect) and destroy the session, give the input pane the
// focus, hand socket notifications to on_socket_event. Its name is TEST_SESSION_CLASS.
#pragma once

#include <functional>

#include "platform/api.h"

namespace zirt::testing {

inline constexpr const char* TEST_SESSION_CLASS = "TEST_SESSION";

// Registers the class once per test program run (again after a reset of the window system).
void register_test_session_class();

// Called each time the output pane tells its window that its text changed.
extern std::function<void()> onOutputChange;
// Set when a session's window is told that the host closed the connection.
extern bool hostClosed;
// The same with the session window it happened to (for several sessions at once).
extern std::function<void(HWND)> onOutputChangeOf;
// Called with each socket event a session window gets, before the session handles it.
extern std::function<void(HWND, WORD)> onSocketEvent;

}  // namespace zirt::testing
