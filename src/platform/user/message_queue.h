// The message queue of the program's one thread.
//
// Where messages come from, in the order GetMessage and PeekMessage take them:
//   1. posted messages (PostMessage, PostQuitMessage), oldest first;
//   2. input: the display backend's key and mouse events, and the readiness of registered I/O
//      sources (sockets), which post their own notifications; taken only when no posted message
//      waits, and delivered to the window that has the focus (keys) or lies under the pointer
//      (mouse) at that moment; a resize, paste or drop among them is carried out by the layer
//      (it runs window procedures; what it posts comes next) only by a call that takes input
//      messages (GetMessage or PM_REMOVE, with no window filter and a range, if any, that holds
//      every input message): any other call leaves it, and the input behind it, waiting;
//   3. WM_PAINT for a window whose area was invalidated;
//   4. WM_TIMER for a timer that is due; timers are never queued ahead.
// When nothing is left, the screen is redrawn (at most about 60 times a second), and GetMessage
// sleeps in one poll() over the terminal, every I/O source and the next timer. PeekMessage never
// sleeps and looks at the operating system only cheaply. However full the queue stays (a timer
// whose callback takes its period, a paint handler that invalidates again), both look at the
// operating system and draw a due screen every few milliseconds of the tick clock; what such a
// look finds joins the queue in the order above.
//
// SendMessage calls the window procedure directly, so handlers run nested inside one another.
// Each modal window (a dialog, a message box) and the program's own pump run a nested loop of
// Peek/GetMessage and DispatchMessage; a nested loop takes every window's messages, in the same
// order, and leaves the rest of the queue as it was.
#pragma once

#include "platform/types.h"
#include "platform/user/messages.h"

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Messages for hwnd (or any window when hwnd is 0) within [first, last] (any when both are 0).
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
// FALSE for WM_QUIT, TRUE for every other message.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
DWORD GetMessageTime();
