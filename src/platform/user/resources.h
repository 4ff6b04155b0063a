// Resources of a module: dialog templates, menu templates and icons, found by instance and name.
//
// The program keeps its resources as static tables (src/resources/) and registers them here at
// start-up, before it registers its window classes; the window layer never includes program code.
// Registered tables are borrowed, not copied: they must stay alive (static data) for the rest of
// the run. Names compare without regard to ASCII letter case; the set registered last is searched
// first, so a name registered twice finds the newer table.
//
// Dialog templates are in dialog units: 4 horizontal units are one column (9 pixels), 8 vertical
// units one row (16 pixels). A template's position and size are those of the dialog's client area;
// its frame lies outside them. The position is relative to the owner's client area (the screen
// when there is no owner, or with DS_ABSALIGN).
#pragma once

#include <span>

#include "platform/types.h"
#include "platform/user/windows.h"

// Menu item flags, as the menu functions take them.
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// Dialog style: the template's position is in screen coordinates.
inline constexpr DWORD DS_ABSALIGN = 0x0001;

// The id of controls that are never addressed (labels).
inline constexpr int IDC_STATIC = -1;

struct DialogItemTemplate {
    int id;
    const char* className;  // "STATIC", "EDIT", "BUTTON", "COMBOBOX", "LISTBOX"
    const char* text;
    short x;
    short y;
    short cx;
    short cy;
    DWORD style;  // WS_CHILD is implied
};

struct DialogTemplate {
    const char* name;
    DWORD style;
    const char* caption;  // may be empty
    short x;
    short y;
    short cx;
    short cy;
    std::span<const DialogItemTemplate> items;  // in tab order
};

// A menu bar or popup entry. A popup (MF_POPUP) has no id and holds its own items; a separator
// (MF_SEPARATOR) has neither id nor text. "\t" in a text separates the key name shown at the right;
// a leading "\b" puts a menu bar entry at the right end of the bar.
struct MenuItemTemplate {
    UINT flags;
    WORD id;
    const char* text;
    std::span<const MenuItemTemplate> items = {};
};

struct MenuTemplate {
    const char* name;
    std::span<const MenuItemTemplate> items;  // the menu bar, left to right
};

struct IconResource {
    const char* name;
};

struct ResourceSet {
    std::span<const DialogTemplate> dialogs;
    std::span<const MenuTemplate> menus;
    std::span<const IconResource> icons;
};

// The icon's handle (the same for every call), or 0 when the module has no icon of that name.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);

namespace zirt::platform {

// Registering the same set again (the same tables) changes nothing.
void register_resource_set(HINSTANCE instance, const ResourceSet& set);

// Null when the module has no resource of that kind and name.
const DialogTemplate* find_dialog_template(HINSTANCE instance, LPCSTR name);
const MenuTemplate* find_menu_template(HINSTANCE instance, LPCSTR name);

}  // namespace zirt::platform
