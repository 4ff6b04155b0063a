// The two panes of a session window, subclassed EDIT controls: the output pane on top, which shows
// what the host sends, and the input pane below, in which the user types.
#pragma once

#include "platform/api.h"

struct Session;

LRESULT output_pane_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT input_pane_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Sets `mode` bit 0x08 when on, clears it otherwise: while it is set the display queue is held.
void set_output_focus(Session* session, bool on);
// Fills the strip between the panes: red while the output pane holds the focus, else green.
void draw_focus_strip(Session* session);
// Puts the pane's selected text on the clipboard; nothing when the selection is 0 to 0.
void copy_selection(HWND pane);
