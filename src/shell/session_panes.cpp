// The panes' own handling. While the output pane holds the focus, text for the display waits in
// the display queue (the user may be selecting text to copy) and the strip between the panes is
// red; losing the focus shows the held text. Keys pass the session's key handling first; what it
// passes on gets the panes' own rules, then the EDIT control's.
#include "shell/session_panes.h"

#include "script/file_commands.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/keyboard.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

constexpr WPARAM CTRL_C = 3;
constexpr WPARAM CTRL_V = 22;
constexpr WPARAM CTRL_X = 24;
constexpr UINT ALL_DROPPED_FILES = 0xFFFF;
constexpr UINT DROPPED_PATH_SIZE = 128;

LRESULT pass_on(Session* session, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProc(session->editClassProc, hwnd, message, wParam, lParam);
}

// The output selection goes to the input pane: in place of its selection (Ctrl+V) or of its
// whole text (Ctrl+X).
void paste_into_input(Session* session, bool replaceAll) {
    HWND input = session->hwndInput;
    SetFocus(input);
    if (replaceAll) {
        SendMessage(input, EM_SETSEL, 0, MAKELONG(0, -1));
    }
    SendMessage(input, WM_PASTE, 0, 0);
}

// A key the session's key handling passed on. Characters typed into the output pane go to the
// input pane, past its own procedure so that they are not looked at twice.
LRESULT output_key(Session* session, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CHAR) {
        return pass_on(session, hwnd, message, wParam, lParam);
    }
    if (key_is_down(VK_CONTROL)) {
        switch (wParam) {
            case CTRL_C:
                copy_selection(hwnd);
                return 0;
            case CTRL_V:
            case CTRL_X:
                copy_selection(hwnd);
                paste_into_input(session, wParam == CTRL_X);
                return 0;
            default:
                return pass_on(session, hwnd, message, wParam, lParam);
        }
    }
    HWND input = session->hwndInput;
    SetFocus(input);
    return CallWindowProc(session->editClassProc, input, WM_CHAR, wParam, lParam);
}

// Each file is sent whole before the next; the session is held, since sending pumps messages and
// the window may close meanwhile.
void send_dropped_files(Session* session, HDROP drop) {
    UINT count = DragQueryFile(drop, ALL_DROPPED_FILES, nullptr, 0);
    hold_session(session);
    for (UINT i = 0; i < count && !is_closing(session); ++i) {
        char path[DROPPED_PATH_SIZE] = {};
        DragQueryFile(drop, i, path, DROPPED_PATH_SIZE);
        send_file(session, path);
    }
    release_session(session);
    DragFinish(drop);
}

}  // namespace

void set_output_focus(Session* session, bool on) {
    if (on) {
        session->mode |= MODE_OUTPUT_FOCUSED;
    } else {
        session->mode &= static_cast<BYTE>(~MODE_OUTPUT_FOCUSED);
    }
}

void draw_focus_strip(Session* session) {
    HDC dc = GetDC(session->hwndSession);
    bool outputFocused = (session->mode & MODE_OUTPUT_FOCUSED) != 0;
    FillRect(dc, &session->focusStrip, outputFocused ? redBrush : greenBrush);
    ReleaseDC(session->hwndSession, dc);
}

// Positions and text by the 32-bit messages, so that a selection past 64 KB of a large scrollback
// is copied as well; only the selected bytes are read.
void copy_selection(HWND pane) {
    EditRange selection{};
    SendMessage(pane, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    if (selection.start == 0 && selection.end == 0) {
        return;
    }
    LONG count = selection.end > selection.start ? selection.end - selection.start : 0;
    HGLOBAL clipHandle = 0;
    char* clip = new_global_block(&clipHandle, static_cast<DWORD>(count) + 1);
    if (clip != nullptr && OpenClipboard(pane)) {
        EditTextRange range{selection.start, selection.end, clip};
        SendMessage(pane, EM_EXGETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        GlobalUnlock(clipHandle);
        EmptyClipboard();
        SetClipboardData(CF_TEXT, clipHandle);
        CloseClipboard();
    } else {
        free_global_block(clipHandle);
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
            draw_focus_strip(session);
            break;
        case WM_KILLFOCUS:
            set_output_focus(session, false);
            draw_focus_strip(session);
            drain_display_queue(session);
            break;
        case WM_PAINT:
            draw_focus_strip(session);
            break;
        default:
            if (is_key_message(message)) {
                if (handle_session_key(session, hwnd, message, wParam, lParam) == KEY_HANDLED) {
                    return 0;
                }
                return output_key(session, hwnd, message, wParam, lParam);
            }
            break;
    }
    return pass_on(session, hwnd, message, wParam, lParam);
}

LRESULT input_pane_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Session* session = session_from_pane(hwnd);
    if (session == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case WM_PAINT:
            draw_focus_strip(session);
            break;
        case WM_DROPFILES:
            send_dropped_files(session, static_cast<HDROP>(wParam));
            return 0;
        default:
            if (is_key_message(message) &&
                handle_session_key(session, hwnd, message, wParam, lParam) == KEY_HANDLED) {
                return 0;
            }
            break;
    }
    return pass_on(session, hwnd, message, wParam, lParam);
}
