// Program-wide values that the session and script code read; start-up and the settings file fill
// them in (see also program_buffers.h).
#pragma once

#include "platform/api.h"

// A window's left and top corner in screen pixels and its outer width and height.
struct WindowPosition {
    short left;
    short top;
    short width;
    short height;
};

// Settings (the settings file).
extern BYTE echo_sends;
extern BYTE telnet_enabled;  // the host's stream goes through the telnet decoder
extern BYTE ansi;            // the host's colour sequences are decoded (else shown as they come)
extern BYTE mccp_enabled;    // the host's offer to compress its stream (MCCP2) is taken
extern char cmd_prefix[2];   // the command prefix as a one-character string
extern WindowPosition appPosition;
extern BYTE appMaximize;
extern WindowPosition sessionPosition;
extern BYTE sessionMaximize;
extern POINT promptPlacement;  // screen position of the prompt and connect-cancel dialogs
extern LOGFONT sendFontSpec;   // all zero but the face, height, width and weight
extern HANDLE sendFont;        // the panes' font, 0 for the system font
// [Options] scrollback: the output pane keeps about this many characters; past it, the lines
// before character scrollback / 2 go.
inline constexpr DWORD DEFAULT_SCROLLBACK = 20000;
inline constexpr DWORD SMALLEST_SCROLLBACK = 1000;
inline constexpr DWORD LARGEST_SCROLLBACK = 16000000;
extern DWORD scrollback;

// The find dialog's last search, for every session window: the text, whether letter case
// counts, and whether it goes up (towards older text) or down.
inline constexpr int FIND_TEXT_SIZE = 128;
extern char findText[FIND_TEXT_SIZE];
extern BYTE findMatchCase;
extern BYTE findUp;

// Windows and files of the shell.
extern HINSTANCE hInstance;
extern HWND hwndFrame;
extern HWND hwndMDIClient;
extern HMENU frameMenu;        // "ZIRT", while no session window is active
extern HMENU sessionMenu;      // "ZIRT_SESSION"
extern HMENU frameWindowMenu;  // the popups the window list goes to
extern HMENU sessionWindowMenu;
extern HMENU currentMenu;  // the menu most recently chosen for the frame
extern HBRUSH redBrush;    // the focus strip's colours
extern HBRUSH greenBrush;
extern HFILE globalLogFile;
extern HWND cancelDialog;
extern BYTE openInProgress;  // the Open command is running: a second one is ignored

// The Open dialog's request that a new session is made from (the strings are in
// program_buffers.h): the host's IPv4 address in network order and the port.
extern DWORD resolvedAddress;
extern WORD requestPortNumber;
extern BYTE newCharacter;
extern BYTE debugMode;   // sessions open without a connection
extern BYTE autoOpen;    // the command line gave connection values: the Open command runs at once
extern BYTE requestTls;  // the session speaks TLS to its host (the Open dialog's box, or -T)

// This machine's IPv4 address in network order: 255.255.255.255 when unknown, 0 until Winsock
// start-up has been attempted.
extern DWORD localAddress;
