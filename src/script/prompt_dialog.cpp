/*
 * Runs the modal prompt and serves as dialog procedure for the connect-cancel dialog too. The
 * Session pointer arrives with WM_INITDIALOG and is kept in the window, where later commands find
 * it. Question, default and answer travel through the shared program buffers.
 */
#include "script/prompt_dialog.h"

#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"

namespace {

Session* dialog_session(HWND hDlg) {
    return reinterpret_cast<Session*>(GetWindowLong(hDlg, DWL_USER));
}

// Null means no session has been stored in the window yet; that counts as the prompt.
bool cancel_mode(const Session* session) {
    return session != nullptr && session->cancelDialogProc != nullptr;
}

BOOL on_init(HWND hDlg, Session* session) {
    SetWindowLong(hDlg, DWL_USER, reinterpret_cast<LONG_PTR>(session));
    SetWindowText(hDlg, session->characterName);
    if (!cancel_mode(session)) {
        SetDlgItemText(hDlg, PROMPT_QUESTION_ID, textBuffer);
        SetDlgItemText(hDlg, PROMPT_ANSWER_ID, workBuffer);
    }
    // SWP_NOSIZE makes the two zero sizes ignored, so only the position changes.
    SetWindowPos(hDlg, 0, promptPlacement.x, promptPlacement.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
}

BOOL on_command(HWND hDlg, WPARAM id) {
    if (cancel_mode(dialog_session(hDlg))) {
        // Anything but Cancel, OK included, is left unhandled here.
        if (id != IDCANCEL) {
            return FALSE;
        }
        dialog_session(hDlg)->status |= STATUS_CLOSING;
        return TRUE;
    }
    if (id == IDOK) {
        GetDlgItemText(hDlg, PROMPT_ANSWER_ID, workBuffer, static_cast<int>(WORK_BUFFER_SIZE));
        EndDialog(hDlg, 1);
        return TRUE;
    }
    if (id == IDCANCEL) {
        // Emptied because the buffer still holds the default answer, which a caller could
        // otherwise take for input.
        workBuffer[0] = '\0';
        EndDialog(hDlg, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

bool show_prompt(Session* session) {
    DLGPROC procedure = MakeProcInstance(&prompt_dialog_proc, hInstance);
    if (procedure == nullptr) {
        return false;
    }
    // The dialog reads the record on every command, and the session may be closed while it is
    // open: the hold keeps the record readable until the dialog is gone.
    hold_session(session);
    int result = DialogBoxParam(hInstance, "ZIRT_PROMPT", hwndFrame, procedure,
                                reinterpret_cast<LPARAM>(session));
    release_session(session);
    FreeProcInstance(procedure);
    // The low byte is 1 for OK and 0 for Cancel; a failure result of -1 gives 0xFF, hence true.
    return (result & 0xFF) != 0;
}

BOOL prompt_dialog_proc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return on_init(hDlg, reinterpret_cast<Session*>(lParam));
        case WM_MOVE: {
            RECT place{};
            GetWindowRect(hDlg, &place);
            // Kept program-wide, so the next dialog of either kind opens where this one was left.
            promptPlacement = {place.left, place.top};
            return FALSE;
        }
        case WM_COMMAND:
            return on_command(hDlg, wParam);
        default:
            return FALSE;
    }
}
