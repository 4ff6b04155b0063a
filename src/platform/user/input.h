// Keyboard focus, key state, mouse capture and the caret.
//
// Key messages carry a virtual-key code in wParam and, in lParam, the repeat count (low word), the
// extended-key flag (bit 24), the Alt flag (bit 29) and the key-up flag (bit 31). The terminal
// reports no separate key-downs of Shift, Ctrl and Alt, so GetAsyncKeyState answers for those keys
// from the key event being delivered (the last one taken from the backend).
#pragma once

#include "platform/types.h"
#include "platform/user/messages.h"

inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_CANCEL = 0x03;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SELECT = 0x29;
inline constexpr int VK_PRINT = 0x2A;
inline constexpr int VK_EXECUTE = 0x2B;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_HELP = 0x2F;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// A character typed without a key of its own on the layout (the terminal reports characters, not
// keys): the key message carries this code and TranslateMessage makes the character.
inline constexpr int VK_PACKET = 0xE7;

inline constexpr LPARAM KF_EXTENDED_BIT = LPARAM{1} << 24;
inline constexpr LPARAM KF_ALTDOWN_BIT = LPARAM{1} << 29;
inline constexpr LPARAM KF_UP_BIT = LPARAM{1} << 31;

// Sends WM_KILLFOCUS to the old focus (wParam the new one) before WM_SETFOCUS to the new one
// (wParam the old one). Returns the window that had the focus. 0 removes the focus. A disabled or
// destroyed window cannot take it.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// High bit (0x8000) set while the key is down.
short GetAsyncKeyState(int virtualKey);
short GetKeyState(int virtualKey);

// While captured, every mouse event goes to this window.
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CYMENU = 15;

// Screen width = columns x 9, height = rows x 16, from the display backend.
int GetSystemMetrics(int index);
