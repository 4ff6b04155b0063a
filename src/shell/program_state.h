// Program-wide values that the session and script code read; start-up and the settings file fill
// them in (see also program_buffers.h).
#pragma once

#include "platform/api.h"

// Settings (the settings file).
extern BYTE echo_sends;
extern char cmd_prefix[2];  // the command prefix as a one-character string
extern HANDLE sendFont;     // the panes' font, 0 for the system font
extern POINT promptPlacement;  // screen position of the prompt and connect-cancel dialogs

// Windows and files of the shell.
extern HINSTANCE hInstance;
extern HWND hwndFrame;
extern HWND hwndMDIClient;
extern HFILE globalLogFile;
extern HWND cancelDialog;

// The Open dialog's request that a new session is made from.
extern BYTE newCharacter;
extern BYTE debugMode;
