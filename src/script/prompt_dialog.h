// The prompt dialog, which asks the user for one line of text, and the dialog procedure it shares
// with the connect-cancel dialog.
#pragma once

#include "platform/api.h"

struct Session;

inline constexpr int PROMPT_QUESTION_ID = 310;
inline constexpr int PROMPT_ANSWER_ID = 320;

// Runs "ZIRT_PROMPT" modally over the frame window, captioned with the session's name: the
// question is the text buffer, the default answer the work buffer. True for OK, with the answer in
// the work buffer; false for Cancel, with the work buffer emptied, or when the procedure instance
// cannot be made. A dialog that cannot be created counts as OK and leaves the default in place.
bool show_prompt(Session* session);

// Both dialogs keep their Session at DWL_USER, take the character's name as caption, open at
// promptPlacement and store their new place there when moved. The session's cancelDialogProc tells
// them apart: while it is set the dialog is the connect-cancel dialog, whose Cancel only marks the
// session closing and leaves the dialog to its creator.
BOOL prompt_dialog_proc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
