// Finding text in a session's output pane: the find dialog (Ctrl+F, File > Find...) and Find
// Next (F3, or Enter in the dialog). A match is selected and scrolled into view; the search wraps
// at the end (or the start) of the text, and "Not found" says when the text is nowhere.
//
// While the dialog is open the output pane is held as if it had the focus (the display queue
// waits, the strip is red), so that arriving text does not scroll the match away; once a match
// has been found the output pane keeps the focus when the dialog closes, with the match selected.
#pragma once

#include "platform/api.h"

struct Session;

inline constexpr int FIND_TEXT_ID = 410;
inline constexpr int FIND_MATCH_CASE_ID = 420;
inline constexpr int FIND_UP_ID = 430;
inline constexpr int FIND_DOWN_ID = 431;

// The find dialog, modal over the frame, placed at the top right of the output pane.
void find_in_session(Session* session);
// F3: the last search again, from the selection, without the dialog; the dialog when there has
// been no search yet.
void find_next_in_session(Session* session);

BOOL find_dialog_proc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
