// Every key message of a session window or its panes passes here before the window's own
// processing: Ctrl+S between the panes, scrolling keys for the output pane, hotkey labels, and
// Enter, which submits the input pane's line.
#pragma once

#include "platform/api.h"

struct Session;

inline constexpr LRESULT KEY_HANDLED = 0;
inline constexpr LRESULT KEY_PASS_ON = -1;

// Whether the key is held as the message is handled (the asynchronous state, high bit).
inline bool key_is_down(int virtualKey) {
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

// The messages that pass the session's key handling.
inline bool is_key_message(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
           message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// KEY_HANDLED when the message was taken (the caller swallows it), KEY_PASS_ON when the caller is
// to go on with its normal processing. After KEY_HANDLED the session may be closing or released:
// the caller returns at once.
LRESULT handle_session_key(Session* session, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
