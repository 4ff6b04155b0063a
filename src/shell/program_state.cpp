#include "shell/program_state.h"

BYTE echo_sends = 1;
char cmd_prefix[2] = {';', '\0'};
HANDLE sendFont = 0;
POINT promptPlacement = {0, 0};

HINSTANCE hInstance = 0;
HWND hwndFrame = 0;
HWND hwndMDIClient = 0;
HFILE globalLogFile = 0;
HWND cancelDialog = 0;

BYTE newCharacter = 0;
BYTE debugMode = 0;
