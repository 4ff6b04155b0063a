// Menus: menu bars and their popups, loaded from the module's menu templates (resources.h), and
// attached to top-level windows. A person opens the bar with F10 or Alt, or Alt and an underlined
// letter, moves with the arrow keys, chooses with Enter, the underlined letter or the mouse and
// leaves with Escape; choosing posts WM_COMMAND with the item's id (lParam 0) to the window that
// owns the bar. The bar takes the row under the window's top frame row; its entries from the
// first one whose text begins with "\b" on stand at the right end.
//
// Lifetime: a menu lives until DestroyMenu, which destroys its popups with it, or until the window
// it is attached to is destroyed. Handles are 16-bit, so MAKELONG can carry two.
#pragma once

#include "platform/types.h"
#include "platform/user/resources.h"
#include "platform/user/windows.h"

inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;

// 0 when the module has no menu of that name.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// The popup at a position, 0 when the entry there is no popup.
HMENU GetSubMenu(HMENU menu, int position);
// -1 for a menu that does not exist.
int GetMenuItemCount(HMENU menu);
// The command id at a position; 0xFFFF for a popup, a separator or no entry.
UINT GetMenuItemID(HMENU menu, int position);
// The entry's text as in the template (with "&" and "\t"); the length copied.
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// The entry's MF_ flags, 0xFFFF when there is none.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// MF_CHECKED or MF_UNCHECKED, by command (searching the popups too) or MF_BYPOSITION. The earlier
// state (MF_CHECKED or 0), or 0xFFFFFFFF when there is no such entry.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);

HMENU GetMenu(HWND hwnd);
// Attaches a menu bar (0 removes it) without destroying the one attached before. The client area
// changes when the window gains or loses its bar, and the window hears WM_SIZE then.
BOOL SetMenu(HWND hwnd, HMENU menu);
void DrawMenuBar(HWND hwnd);
