// The panes' own handling. While the output pane holds the focus, text for the display waits in
// the display queue (the user may be selecting text to copy); losing the focus shows it. The
// focus strip, the keyboard rules, the clipboard keys and dropped files join these procedures with
// the session window.
#include "shell/session_panes.h"

#include "session/session.h"
#include "session/text_chunk.h"

namespace {

LRESULT pass_on(Session* session, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProc(session->editClassProc, hwnd, message, wParam, lParam);
}

}  // namespace

void set_output_focus(Session* session, bool on) {
    if (on) {
        session->mode |= MODE_OUTPUT_FOCUSED;
    } else {
        session->mode &= static_cast<BYTE>(~MODE_OUTPUT_FOCUSED);
    }
}

LRESULT output_pane_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Session* session = session_from_pane(hwnd);
    if (session == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case WM_SETFOCUS:
            set_output_focus(session, true);
            break;
        case WM_KILLFOCUS:
            set_output_focus(session, false);
            drain_display_queue(session);
            break;
        default:
            break;
    }
    return pass_on(session, hwnd, message, wParam, lParam);
}

LRESULT input_pane_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Session* session = session_from_pane(hwnd);
    if (session == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    return pass_on(session, hwnd, message, wParam, lParam);
}
