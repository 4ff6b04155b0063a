// Descriptors the message loop watches besides the terminal: the socket layer registers each
// socket here with the events it waits for, and its callback posts the notifications.
//
// Callbacks run inside PeekMessage and GetMessage. They may post messages and change sources
// (their own included) but must not call window procedures.
#pragma once

#include <poll.h>

namespace zirt::platform::user {

using IoCallback = void (*)(void* context, int descriptor, short readyEvents);

// Returns an id (never 0). events are poll() events (POLLIN, POLLOUT).
unsigned add_io_source(int descriptor, short events, IoCallback callback, void* context);
void set_io_events(unsigned id, short events);
void remove_io_source(unsigned id);

}  // namespace zirt::platform::user
