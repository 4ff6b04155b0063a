/*
 * Gives the shell's shared values their state before start-up; load_settings then replaces the
 * settings, and release_program_resources skips handles that are still 0.
 */
#include "shell/program_state.h"

BYTE echo_sends = 1;
BYTE telnet_enabled = 1;
BYTE ansi = 1;
BYTE mccp_enabled = 1;
// Only the first character is ever loaded or saved; the second stays the terminator.
char cmd_prefix[2] = {';', '\0'};
WindowPosition appPosition = {0, 0, 0, 0};
BYTE appMaximize = 0;
WindowPosition sessionPosition = {0, 0, 0, 0};
BYTE sessionMaximize = 0;
POINT promptPlacement = {0, 0};
LOGFONT sendFontSpec = {};
HANDLE sendFont = 0;
DWORD scrollback = DEFAULT_SCROLLBACK;

char findText[FIND_TEXT_SIZE] = {};
BYTE findMatchCase = 0;
BYTE findUp = 1;

HINSTANCE hInstance = 0;
HWND hwndFrame = 0;
HWND hwndMDIClient = 0;
HMENU frameMenu = 0;
HMENU sessionMenu = 0;
HMENU frameWindowMenu = 0;
HMENU sessionWindowMenu = 0;
HMENU currentMenu = 0;
HBRUSH redBrush = 0;
HBRUSH greenBrush = 0;
HFILE globalLogFile = 0;
HWND cancelDialog = 0;
BYTE openInProgress = 0;

DWORD resolvedAddress = 0;
WORD requestPortNumber = 0;
BYTE newCharacter = 0;
BYTE debugMode = 0;
BYTE autoOpen = 0;
BYTE requestTls = 0;

// Nonzero makes release_program_resources call WSACleanup, so start_winsock turns a looked-up 0
// into 255.255.255.255.
DWORD localAddress = 0;
