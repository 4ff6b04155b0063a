// Dialogs made from templates (resources.h), modal and modeless, and the dialog manager.
//
// A dialog is a window of the dialog class with DLGWINDOWEXTRA bytes: DWL_MSGRESULT, DWL_DLGPROC
// and DWL_USER. Its window procedure calls the dialog procedure first and does the default
// handling when that returns FALSE. The dialog procedure's first message is WM_INITDIALOG (wParam:
// the control that would take the focus, lParam: the creation parameter); the dialog is already
// shown then (when it is to be shown at all), so the procedure may move the focus itself. When it
// answers TRUE, the focus goes to the first control with WS_TABSTOP. For every other message the
// window procedure returns DWL_MSGRESULT when the dialog procedure answered TRUE.
//
// The dialog manager (IsDialogMessage), which the modal loop applies to every message for the
// dialog and its controls:
//   Tab, Shift+Tab   the next or previous control with WS_TABSTOP, wrapping; an edit field that
//                    gets the focus this way has its text selected.
//   Enter            the focused push button, else the default push button (BS_DEFPUSHBUTTON;
//                    IDOK when there is none): WM_COMMAND with its id and BN_CLICKED.
//   Escape           WM_COMMAND with IDCANCEL.
//   Alt+letter       the control whose label underlines that letter ("&"): a push button is
//                    pressed, a check box or radio button takes the focus and is clicked, a label
//                    gives the focus to the control after it, any other control takes the focus. A
//                    plain letter does the same when the focused control takes no characters (a
//                    button).
// A control that answers WM_GETDLGCODE with DLGC_WANTALLKEYS gets Tab, Enter and Escape itself
// (a multi-line edit field does for Enter with ES_WANTRETURN); DLGC_WANTTAB gives it Tab.
//
// Re-entry: every dialog procedure and every modal loop may run inside another's; a dialog may be
// ended or destroyed from any of them. The modal loop notices at once and never touches the
// dialog after it is gone.
#pragma once

#include "platform/types.h"
#include "platform/user/messages.h"
#include "platform/user/windows.h"

using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// Command ids of the standard buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Runs the dialog modally: its owner (the top-level window of `owner`) is disabled while it runs;
// a nested loop dispatches every window's messages until EndDialog. On the way out the owner is
// enabled again if it was enabled before, the dialog is destroyed, and the active window and the
// focus go back to where they were (unless the person moved the focus elsewhere meanwhile). Returns
// EndDialog's value; -1 when the template is unknown or the dialog cannot be made, and also when
// the dialog is destroyed, or WM_QUIT arrives (it is posted again), before EndDialog.
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                   LPARAM param);
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure);

// The same dialog without a loop of its own: it lives until DestroyWindow. Shown only when the
// template has WS_VISIBLE. 0 when it cannot be made.
HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                       LPARAM param);
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure);

// Ends a modal dialog's loop with the result once the current message is handled; the dialog is
// destroyed by DialogBoxParam. On a modeless dialog it only records the result.
BOOL EndDialog(HWND dialog, int result);

// TRUE when the message was for the dialog or one of its controls; it has then been handled,
// translated and dispatched as needed. FALSE for any other message, which the caller dispatches.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

void SetDlgItemText(HWND dialog, int id, LPCSTR text);
// The length copied; an empty text when there is no such control.
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// Check boxes and radio buttons: 1 checked, 0 not (BM_SETCHECK, BM_GETCHECK). CheckRadioButton
// checks `check` and clears the others with ids from `first` to `last`.
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
void CheckRadioButton(HWND dialog, int first, int last, int check);

// Dialog units to pixels, in place.
void MapDialogRect(HWND dialog, RECT* rect);
