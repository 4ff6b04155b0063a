// The decision order: Ctrl, the output pane's scrolling keys, key-downs with their hotkeys,
// key-ups, Enter, other characters. Beyond it, fitted in where it changes nothing else: Ctrl+Up
// and Ctrl+Down step through the command history and Ctrl+F opens the find dialog (Ctrl keys are
// never hotkeys); Up on the input pane's first line and Down on its last step through the history,
// and F3 finds the next match, when no hotkey took them. A typed line whose first word is an alias
// runs the alias's label instead of being sent. A label or a typed command line can close the
// session window from a nested loop (a box, `term`); the session is held across the run, and once
// it is closing the rest of the key's handling (pendingKey, the focus and selection after Enter) is
// skipped, so that nothing touches a released record. The key still counts as handled.
#include "shell/keyboard.h"

#include "script/aliases.h"
#include "script/interpreter.h"
#include "session/send_path.h"
#include "session/session.h"
#include "shell/command_history.h"
#include "shell/find_dialog.h"
#include "shell/program_state.h"

namespace {

constexpr WPARAM CTRL_F = 6;
constexpr WPARAM CTRL_S = 19;
constexpr WPARAM ENTER = 13;
constexpr LPARAM EXTENDED_KEY = LPARAM{1} << 24;
constexpr int KEY_CODES = 1024;

bool output_focused(const Session* session) {
    return (session->mode & MODE_OUTPUT_FOCUSED) != 0;
}

int key_code(WPARAM wParam, LPARAM lParam, bool withShift) {
    int code = wParam;
    if ((lParam & EXTENDED_KEY) != 0) {
        code += 256;
    }
    if (withShift && key_is_down(VK_SHIFT)) {
        code += 512;
    }
    return code;
}

const char* hotkey_label(const Session* session, int code) {
    if (code >= KEY_CODES || session->hotkeys[code][0] == '\0') {
        return nullptr;
    }
    return session->hotkeys[code];
}

// Copied first: the label's own commands may load another table over the slot.
LRESULT run_hotkey(Session* session, const char* slot) {
    char label[HOTKEY_LABEL_SIZE];
    lstrcpyn(label, slot, HOTKEY_LABEL_SIZE);
    hold_session(session);
    run_label(session, label);
    bool closing = is_closing(session);
    if (!closing) {
        session->pendingKey = 0;
    }
    release_session(session);
    return KEY_HANDLED;
}

bool is_up_or_down(WPARAM wParam) {
    return wParam == VK_UP || wParam == VK_DOWN;
}

// Up on the input pane's first line, Down on its last (lines as EM_LINEFROMCHAR counts them):
// the history steps when it has a line that way; otherwise the pane moves its caret as ever.
LRESULT arrow_at_edge(Session* session, WPARAM wParam) {
    HWND input = session->hwndInput;
    LRESULT line = SendMessage(input, EM_LINEFROMCHAR, 0xFFFF, 0);
    LRESULT edge = wParam == VK_UP ? 0 : SendMessage(input, EM_GETLINECOUNT, 0, 0) - 1;
    if (line == edge && step_history(session, wParam == VK_UP)) {
        return KEY_HANDLED;
    }
    return KEY_PASS_ON;
}

LRESULT key_down(Session* session, UINT message, WPARAM wParam, LPARAM lParam) {
    int code = key_code(wParam, lParam, true);
    if (code >= KEY_CODES) {
        return KEY_PASS_ON;
    }
    if (const char* slot = hotkey_label(session, code)) {
        return run_hotkey(session, slot);
    }
    session->pendingKey = static_cast<short>(code);
    if (message == WM_KEYDOWN && is_up_or_down(wParam) && code < 512) {
        return arrow_at_edge(session, wParam);
    }
    if (message == WM_KEYDOWN && code == VK_F3) {
        find_next_in_session(session);
        return KEY_HANDLED;
    }
    return KEY_PASS_ON;
}

bool is_quiet_command(const char* text) {
    return lstrcmpi(text, "clear") == 0 || lstrcmpi(text, "note") == 0;
}

// The line stays in the pane, selected: Enter again sends it again, typing replaces it.
void submit_line(Session* session) {
    if (session->lineBuffer == nullptr) {
        return;
    }
    int n = GetWindowTextLength(session->hwndInput) + 1;
    n = n > static_cast<int>(LINE_BUFFER_SIZE) ? static_cast<int>(LINE_BUFFER_SIZE) : n;
    GetWindowText(session->hwndInput, session->lineBuffer, n);
    remember_line(session, session->lineBuffer);
    hold_session(session);
    const char* line = session->lineBuffer;
    if (line[0] == cmd_prefix[0]) {
        if (!is_quiet_command(line + 1)) {
            send_line(session, line, ECHO_ONLY_COMMAND);
        }
        run_command_line(session, line + 1);
    } else if (!run_alias(session, line)) {
        send_line(session, line, nullptr);
    }
    if (!is_closing(session)) {
        SetFocus(session->hwndInput);
        SendMessage(session->hwndInput, EM_SETSEL, 0, MAKELONG(0, n));
    }
    release_session(session);
}

}  // namespace

LRESULT handle_session_key(Session* session, HWND hwnd, UINT message, WPARAM wParam,
                           LPARAM lParam) {
    (void)hwnd;
    if (key_is_down(VK_CONTROL)) {
        if (message == WM_CHAR && wParam == CTRL_S) {
            SetFocus(output_focused(session) ? session->hwndInput : session->hwndOutput);
            return KEY_HANDLED;
        }
        if (message == WM_CHAR && wParam == CTRL_F) {
            find_in_session(session);
            return KEY_HANDLED;
        }
        // With the output pane focused its arrows stay its own, Ctrl or not.
        if (message == WM_KEYDOWN && is_up_or_down(wParam) && !output_focused(session)) {
            step_history(session, wParam == VK_UP);
            return KEY_HANDLED;
        }
        return KEY_PASS_ON;
    }
    if (output_focused(session) && wParam >= VK_PRIOR && wParam <= VK_DOWN) {
        return KEY_PASS_ON;
    }
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return key_down(session, message, wParam, lParam);
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return hotkey_label(session, key_code(wParam, lParam, false)) != nullptr ? KEY_HANDLED
                                                                                     : KEY_PASS_ON;
        case WM_CHAR:
            if (wParam == ENTER) {
                submit_line(session);
                return KEY_HANDLED;
            }
            return session->pendingKey != 0 ? KEY_PASS_ON : KEY_HANDLED;
        default:
            return KEY_PASS_ON;
    }
}
