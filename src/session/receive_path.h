// From the socket to the output pane, the logs and the triggers.
#pragma once

#include "platform/api.h"

struct Session;
struct TextChunk;

inline constexpr UINT SOCKET_NOTIFICATION = WM_USER + 1;

// FD_READ: reads what waits into a new chunk of the receive queue and drains the queue. With the
// queue full nothing is read; reading resumes by itself once the drain has made room.
void read_socket_data(Session* session, SOCKET socket);
// Posts the notification of `event` that was held back (*deferred set) and clears the mark, unless
// the session is closing or has no socket.
void repost_deferred(Session* session, BYTE* deferred, WORD event);
// Posts the FD_READ a full receive queue held back, once the queue has room again.
void resume_reading(Session* session);

// A received chunk, then each of its lines: shown, logged and (unless the session is closing)
// matched against the triggers. False once the session has lost its panes meanwhile.
bool process_received_chunk(Session* session, TextChunk* chunk);
// `ends` is false for the piece a read ends in: the triggers get it at once and again with the
// rest of its line, where only matches that reach into the rest fire.
bool process_received_line(Session* session, char* line, bool ends = true);
void show_chunk(Session* session, TextChunk* chunk);
// The most the output pane holds: its 64768-byte block, or, for a scrollback setting that needs
// more, room for the scrollback and one more chunk.
DWORD output_pane_capacity(const Session* session);

// The bounded message loop: dispatches up to `count` messages; false once the session is closing.
bool pump_messages(Session* session, int count);
