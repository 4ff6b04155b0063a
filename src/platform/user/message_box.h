// Message boxes: a text, a caption and a row of buttons, answered by the person.
//
// The box is sized to its text, which wraps within about five eighths of the screen's width, and
// centred on the screen. It runs its own nested loop, dispatching every window's messages, like a
// modal dialog (dialogs.h): with an owner, the owner's top-level window is disabled while it is
// open; with MB_TASKMODAL every top-level window of the program is; with neither, the other windows
// stay usable. On the way out everything it disabled is enabled again and the focus goes back.
//
// Keys: Enter presses the focused button (the default one, MB_DEFBUTTONn, when the box opens);
// Tab moves between the buttons; Escape answers Cancel, or No when there is no Cancel, or OK when
// there is neither; Y and N (alone or with Alt) answer Yes and No.
#pragma once

#include "platform/types.h"
#include "platform/user/dialogs.h"
#include "platform/user/messages.h"

// Buttons.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
// Icons, shown left of the text.
inline constexpr UINT MB_ICONHAND = 0x0010;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONASTERISK = 0x0040;
// The default button.
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFBUTTON3 = 0x0200;
// Modality.
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_TASKMODAL = 0x2000;

// IDOK, IDCANCEL, IDYES or IDNO; 0 when the box cannot be shown, or when it is destroyed (its
// owner going away takes it along) or WM_QUIT arrives before it is answered. A null caption shows
// as "Error". Button sets other than those above show OK alone.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);

// Sounds the bell of the display (the terminal's BEL). The type is 0xFFFF for the standard beep or
// the MB_ICON value (MB_OK for the default sound) whose sound is wanted; it is handed to the
// backend, and a terminal rings the same bell for every type. Returns at once.
void MessageBeep(UINT type);
