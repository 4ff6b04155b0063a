// The multiple-document interface: a frame window whose client area is an "MDICLIENT" window, in
// which child windows live that the client creates, activates, arranges and destroys on request.
//
// - The client is made with CLIENTCREATESTRUCT as creation data: the popup at whose end the
//   window list goes, and the id of the first child. Children get ids from that id on, in the
//   order of the list; the list shows "&1 title", "&2 title", ... with those ids after a
//   separator, the active child checked.
// - WM_MDIACTIVATE, sent to the client with the child in wParam, reaches the child losing the
//   activation first (wParam FALSE) and then the one gaining it (wParam TRUE), each with lParam
//   MAKELONG(gaining, losing).
// - When the active child is maximized, the child activated next is maximized in its place and
//   the other restored; the maximized child's title joins the frame's caption as " - [title]".
// - Minimized children are icons along the bottom of the client, in list order.
// - WM_MDISETMENU installs lParam's low word as the frame's menu and its high word as the window
//   menu (each when not 0) and answers the frame menu installed before.
// - WM_MDIGETACTIVE answers the active child's handle (0 when none) and nothing else.
//
// Re-entry: every request sends messages to the children, whose handlers may run nested loops and
// destroy windows, the client included; the client looks itself up again after each of them.
#pragma once

#include "platform/types.h"
#include "platform/user/windows.h"

inline constexpr UINT WM_MDICREATE = 0x0220;
inline constexpr UINT WM_MDIACTIVATE = 0x0222;
inline constexpr UINT WM_MDIRESTORE = 0x0223;
inline constexpr UINT WM_MDINEXT = 0x0224;
inline constexpr UINT WM_MDIMAXIMIZE = 0x0225;
inline constexpr UINT WM_MDITILE = 0x0226;
inline constexpr UINT WM_MDICASCADE = 0x0227;
inline constexpr UINT WM_MDIICONARRANGE = 0x0228;
inline constexpr UINT WM_MDIGETACTIVE = 0x0229;
inline constexpr UINT WM_MDISETMENU = 0x0230;

struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu;
    UINT idFirstChild;
};

// A child's creation request. CW_USEDEFAULT for the position or size picks the next cascade place
// or a size of three quarters of the client. The style may add WS_MAXIMIZE or WS_MINIMIZE; the
// child's own WM_CREATE sees this record as its CREATESTRUCT's lpCreateParams.
struct MDICREATESTRUCT {
    LPCSTR szClass;
    LPCSTR szTitle;
    HINSTANCE hOwner;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
};

// The frame's default processing: WM_SIZE sizes the client to the frame's client area, WM_COMMAND
// with a window-list id activates that child (restoring it when minimized), WM_SETFOCUS passes
// the focus to the active child.
LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
// A child's default processing: WM_CLOSE asks the client to destroy the child, the system
// commands (restore, move, size, minimize, maximize, close, next) act on it, Alt+"-" opens its
// window menu, and a change of title or state updates the window list and the frame's caption.
LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Ctrl+F4 closes the active child, Ctrl+F6 activates the next; TRUE when the message was one of
// them (the caller then neither translates nor dispatches it).
BOOL TranslateMDISysAccel(HWND client, const MSG* msg);
