#include "shell/find_dialog.h"

#include <cstring>

#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "shell/session_panes.h"

namespace {

constexpr int DIALOG_MARGIN = 9;  // a cell from the output pane's right edge
constexpr int ROW_HEIGHT = 16;    // a row of text

// Per dialog: its session and whether a match has been selected.
struct FindRun {
    Session* session;
    bool found;
};

FindRun* run_of(HWND hDlg) {
    return reinterpret_cast<FindRun*>(GetWindowLong(hDlg, DWL_USER));
}

// At the output pane's top right, or at its bottom right.
void place_over_output(HWND hDlg, const Session* session, bool atBottom) {
    RECT pane{};
    RECT dialog{};
    GetWindowRect(session->hwndOutput, &pane);
    GetWindowRect(hDlg, &dialog);
    LONG left = pane.right - (dialog.right - dialog.left) - DIALOG_MARGIN;
    LONG top = atBottom ? pane.bottom - (dialog.bottom - dialog.top) : pane.top;
    SetWindowPos(hDlg, 0, left > 0 ? left : 0, top > 0 ? top : 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The dialog moves off the match's row: to the bottom while the match lies within the dialog's
// height of the view's top, else to the top. Rows are counted as lines from the first visible
// one, which is exact for lines that do not wrap.
void keep_off_match(HWND hDlg, const Session* session, LRESULT at) {
    HWND pane = session->hwndOutput;
    LRESULT row = SendMessage(pane, EM_EXLINEFROMCHAR, 0, at) -
                  SendMessage(pane, EM_GETFIRSTVISIBLELINE, 0, 0);
    RECT dialog{};
    GetWindowRect(hDlg, &dialog);
    place_over_output(hDlg, session, row < (dialog.bottom - dialog.top) / ROW_HEIGHT);
}

// Where the next match begins, searching from the selection: down from its end, up from its
// start, wrapping once; -1 when the text is nowhere.
LRESULT next_match(HWND pane) {
    EditRange selection{};
    SendMessage(pane, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    WPARAM flags = (findUp ? 0 : EDIT_FIND_DOWN) | (findMatchCase ? EDIT_FIND_MATCHCASE : 0);
    EditFindText find{findUp ? selection.start : selection.end, findText};
    LRESULT at = SendMessage(pane, EM_EXFINDTEXT, flags, reinterpret_cast<LPARAM>(&find));
    if (at < 0) {
        find.from = findUp ? static_cast<LONG>(GetWindowTextLength(pane)) : 0;
        at = SendMessage(pane, EM_EXFINDTEXT, flags, reinterpret_cast<LPARAM>(&find));
    }
    return at;
}

// Selects the next match and scrolls it into view, keeping the dialog (when `owner` is one) off
// it, or says "Not found" in a box over `owner`. Whether a match was selected. The box lets
// other windows run: the session may be closing after it.
bool find_next(Session* session, HWND owner) {
    if (findText[0] == '\0') {
        return false;
    }
    HWND pane = session->hwndOutput;
    LRESULT at = next_match(pane);
    if (at < 0) {
        MessageBox(owner, "Not found", session->characterName, MB_OK | MB_ICONASTERISK);
        return false;
    }
    EditRange match{static_cast<LONG>(at),
                    static_cast<LONG>(at + static_cast<LRESULT>(std::strlen(findText)))};
    SendMessage(pane, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&match));
    if (owner != 0) {
        keep_off_match(owner, session, at);
    }
    return true;
}

// The output pane shows its selection and holds its text while the person looks at it.
void hold_output(Session* session) {
    set_output_focus(session, true);
    draw_focus_strip(session);
}

// After the dialog: the output pane keeps the focus when it had it or a match was found; else
// the hold ends, and what waited is shown.
void end_hold(Session* session, bool found) {
    if (found || GetFocus() == session->hwndOutput) {
        SetFocus(session->hwndOutput);
        hold_output(session);
        return;
    }
    set_output_focus(session, false);
    draw_focus_strip(session);
    drain_display_queue(session);
}

// The focus is put into the text here, before the hold: taking it from the output pane ends that
// pane's own hold (and shows what waited, which the search then sees).
BOOL on_init(HWND hDlg, FindRun* run) {
    SetWindowLong(hDlg, DWL_USER, reinterpret_cast<LONG_PTR>(run));
    SetWindowText(hDlg, "Find");
    place_over_output(hDlg, run->session, false);
    SetDlgItemText(hDlg, FIND_TEXT_ID, findText);
    CheckDlgButton(hDlg, FIND_MATCH_CASE_ID, findMatchCase);
    CheckRadioButton(hDlg, FIND_UP_ID, FIND_DOWN_ID, findUp ? FIND_UP_ID : FIND_DOWN_ID);
    HWND text = GetDlgItem(hDlg, FIND_TEXT_ID);
    SetFocus(text);
    SendMessage(text, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
    hold_output(run->session);
    return FALSE;
}

void take_choices(HWND hDlg) {
    GetDlgItemText(hDlg, FIND_TEXT_ID, findText, FIND_TEXT_SIZE);
    findMatchCase = IsDlgButtonChecked(hDlg, FIND_MATCH_CASE_ID) != 0 ? 1 : 0;
    findUp = IsDlgButtonChecked(hDlg, FIND_DOWN_ID) != 0 ? 0 : 1;
}

BOOL on_command(HWND hDlg, WPARAM id) {
    FindRun* run = run_of(hDlg);
    if (id == IDCANCEL || (id == IDOK && is_closing(run->session))) {
        EndDialog(hDlg, 0);
        return TRUE;
    }
    if (id != IDOK) {
        return FALSE;
    }
    take_choices(hDlg);
    if (find_next(run->session, hDlg)) {
        run->found = true;
    }
    if (is_closing(run->session)) {
        EndDialog(hDlg, 0);
    }
    return TRUE;
}

}  // namespace

// The session is held: the dialog and its box let other windows run, and the session window may
// be closed meanwhile.
void find_in_session(Session* session) {
    DLGPROC procedure = MakeProcInstance(&find_dialog_proc, hInstance);
    if (procedure == nullptr) {
        return;
    }
    HWND pane = session->hwndOutput;
    LONG_PTR style = GetWindowLong(pane, GWL_STYLE);
    SetWindowLong(pane, GWL_STYLE, style | ES_NOHIDESEL);
    FindRun run{session, false};
    hold_session(session);
    DialogBoxParam(hInstance, "ZIRT_FIND", hwndFrame, procedure, reinterpret_cast<LPARAM>(&run));
    if (!is_closing(session)) {
        SetWindowLong(pane, GWL_STYLE, style);
        end_hold(session, run.found);
    }
    release_session(session);
    FreeProcInstance(procedure);
}

void find_next_in_session(Session* session) {
    if (findText[0] == '\0') {
        find_in_session(session);
        return;
    }
    hold_session(session);
    if (find_next(session, 0) && !is_closing(session)) {
        SetFocus(session->hwndOutput);
    }
    release_session(session);
}

BOOL find_dialog_proc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return on_init(hDlg, reinterpret_cast<FindRun*>(lParam));
        case WM_COMMAND:
            return on_command(hDlg, wParam);
        default:
            return FALSE;
    }
}
