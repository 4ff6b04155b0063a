// A session's connection: made while its window is created, then kept up to date by the socket
// notifications the session window receives.
#pragma once

#include "platform/api.h"

struct Session;

// The socket notification's events, as one selection.
inline constexpr long SESSION_SOCKET_EVENTS = FD_READ | FD_CONNECT | FD_CLOSE;

// The second half of create_session, once the record and its buffers exist. In debug mode: the
// notice, the script file and the hotkeys, and no socket. Otherwise: an asynchronous socket, a
// connect to `resolvedAddress`:`requestPortNumber` and the wait for its outcome, which keeps the
// program running and shows the connect-cancel dialog once it has lasted a second. True when the
// session exists (connected, with its script loaded and its window shown); false, after any box
// the failure needs, when the caller is to destroy the window.
bool connect_session(Session* session);

// Message 1025 of a session window: FD_READ reads what the host sent, FD_CONNECT finishes the
// start (script file, hotkeys, the window shown) or reports the failure, FD_CLOSE ends the
// session ("Connection closed" once it was connected). Nothing for a window without a record.
void on_socket_event(HWND hwndSession, SOCKET socket, WORD event, WORD error);

// Called when a receive drain ends: an FD_CLOSE that came while the drain was still working
// through received text is posted again now, so that the text is shown before the session ends.
void resume_closing(Session* session);
