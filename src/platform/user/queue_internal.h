// The parts of the message queue that live in separate files: input from the backend, timers,
// painting, I/O sources and the screen. Only user/ includes this.
#pragma once

#include <poll.h>

#include "platform/user/messages.h"

namespace zirt::platform::user {

// Input: the backend's events waiting to become messages. take_input_message converts the next
// one for the window that has the focus (keys) or lies under the pointer (mouse) now; with remove
// false it only reports it. Key and mouse events that reach no window are dropped on the way.
// Resizes, pastes and drops are carried out by the layer itself, which runs window procedures: only
// when act holds (CarriedOut, one event at a time); otherwise they stay first and block the input
// behind them (None).
enum class InputStep { None, Message, CarriedOut };
bool input_waiting();
InputStep take_input_message(MSG* msg, bool remove, bool act);
// Pulls whatever the backend has into the waiting events, without blocking.
void collect_backend_input(bool descriptorReady = false);

// Timers: the most overdue timer matching the filter, as a WM_TIMER message. remove restarts its
// period. next_timer_delay: milliseconds until the next timer is due, -1 when there is none.
bool take_timer_message(MSG* msg, HWND filter, bool remove);
// Whether any timer is set (the empty peek's first look, before take_timer_message).
bool timers_set();
long next_timer_delay();

// Painting: a WM_PAINT for a visible window whose area was invalidated.
bool take_paint_message(MSG* msg, HWND filter, bool remove);
// Whether any window waits for a WM_PAINT (the empty peek's first look, before take_paint_message).
bool paint_waiting();

// One poll() over the backend's descriptor and every I/O source, waiting at most timeout
// milliseconds (-1: without limit). Ready sources get their callbacks.
void poll_operating_system(int timeoutMilliseconds);
bool has_descriptors_to_poll();

// The screen: drawn when redraw was requested and the last drawing is at least a frame old
// (or at once when forced). frame_delay: milliseconds until a requested drawing is due, -1 when
// none is requested.
void draw_screen_if_due(bool force);
long frame_delay();

}  // namespace zirt::platform::user
