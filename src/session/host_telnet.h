// The session's side of telnet (protocol/telnet.h): the decoder between recv and the receive
// queue, its answers to the host, the window size it reports and the host's echo. Everything here
// is for `telnet_enabled` sessions only; with it off the stream is the host's bytes as they are.
#pragma once

#include <cstddef>

struct Session;

// Readies the record's decoder for a new connection: the terminal type from the environment
// (TERM) and what the program shows.
void start_telnet(Session* session);

// Decodes a read of `count` bytes in place and returns the text's length. The answers go to the
// host at once; a change of the host's echo masks the input pane or ends its mask. When the host
// starts compression, decoding stops there and the rest of the read goes to the inflater
// (host_mccp.h).
int decode_telnet(Session* session, char* text, int count);

// The output pane's size changed: the host learns it, when it asked for it.
void telnet_window_changed(Session* session);

// Sends text to the host, with every 255 byte doubled while telnet is on.
void send_to_host(Session* session, const char* text, size_t count);
