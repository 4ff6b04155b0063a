// The session's side of compression (protocol/mccp.h): between recv and the telnet decoder, once
// the host has started a compressed stream.
//
// While the inflater holds bytes, nothing is read from the socket, and the socket's FD_READ no
// longer says when to go on: each round (one receive chunk at most) owes the next an FD_READ,
// which the receive drain posts when it has dealt with the round's text, or, for a round that
// gave it none, a one-millisecond timer of the session window, whose WM_TIMER comes only when no
// other message waits: keys, paints and timers are never kept waiting. A round that took held
// bytes is followed by one more, which reads the socket again (its FD_READ comes back only after
// a recv). The host's close waits until nothing is held, and a fault ends the session with a box
// once the text before it has been through the receive drain.
#pragma once

#include "platform/api.h"

struct Session;

// As recv for the receive path: the host's bytes as they were before compression, up to
// `capacity`. Without compression it is recv itself; with it, the inflater's next piece (after a
// read from the socket when it held nothing), or SOCKET_ERROR with WSAEWOULDBLOCK when it has
// nothing yet.
int receive_host_bytes(Session* session, SOCKET socket, char* text, int capacity);

// The telnet decoder has met the start of a compressed stream: the `count` bytes of `rest` are
// the first compressed ones.
void start_compression(Session* session, const char* rest, int count);
bool compressing(const Session* session);

// Whether the inflater still holds bytes to pass on (or a fault to report): the host's close is
// to wait.
bool compression_holds(const Session* session);

// At the start of a round: true when the compressed stream has failed, and the round is to stop.
// Once no receive drain runs, the session ends with a box saying why ("Compressed data corrupt").
bool compression_failed(Session* session);

// The session ends: the inflater and its timer go.
void end_compression(Session* session);
