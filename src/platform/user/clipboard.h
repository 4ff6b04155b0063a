// The clipboard, for text (CF_TEXT) only. The EDIT control's WM_COPY, WM_CUT and WM_PASTE, these
// functions and a paste from the terminal all see the same text, and text put here reaches the
// terminal's clipboard where the terminal supports it.
//
// Ownership: SetClipboardData takes the block over; the caller must not free or use it afterwards.
// The clipboard frees it when it is emptied or replaced. GetClipboardData lends a block that stays
// the clipboard's: valid until the clipboard changes, never to be freed by the caller.
#pragma once

#include "platform/types.h"
#include "platform/user/messages.h"

inline constexpr UINT CF_TEXT = 1;

// Fails while the clipboard is open already.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Only while open: removes the contents.
BOOL EmptyClipboard();
// Only while open and for CF_TEXT: the text up to the block's first NUL (or its end) becomes the
// clipboard's. Returns the block, or 0 when refused (the block then stays the caller's).
HANDLE SetClipboardData(UINT format, HANDLE block);
// Only while open and for CF_TEXT: a block holding the text and its NUL, or 0 when there is none.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
