// Menu handles and their entries.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/user/handle_table.h"
#include "platform/user/menu_internal.h"
#include "platform/user/menus.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// Keeps the menus behind their handles and implements the menu calls programs make on them. A menu
// is a list of entries, and an entry with a popup refers to another menu in the same table by
// handle, so nested menus form a tree that loading, searching and destroying walk recursively. An
// entry owns its popup: destroying a menu or deleting the entry destroys the popup as well. Calls
// that change what a bar may show end by requesting a redraw, and SetMenu also tells the window
// when its client area changes size.
HandleTable<Menu>& menus() {
    static HandleTable<Menu> table;
    return table;
}

HMENU build_menu(std::span<const MenuItemTemplate> items) {
    HMENU handle = create_menu();
    for (const MenuItemTemplate& item : items) {
        MenuItem entry{item.flags, item.id, item.text != nullptr ? item.text : "", 0};
        if (item.flags & MF_POPUP) {
            // Popup entries carry no command id; they are recognized by a non-zero popup.
            entry.id = 0;
            entry.popup = build_menu(item.items);
        }
        // The handle is looked up anew for each entry, because building a nested popup inserts
        // into the same table in between and a pointer kept across that might not hold.
        find_menu(handle)->items.push_back(std::move(entry));
    }
    return handle;
}

// The entry by command (searching popups depth first) or by position.
MenuItem* find_item(HMENU handle, UINT item, UINT flags) {
    Menu* menu = find_menu(handle);
    if (menu == nullptr) {
        return nullptr;
    }
    if (flags & MF_BYPOSITION) {
        return item < menu->items.size() ? &menu->items[item] : nullptr;
    }
    for (MenuItem& entry : menu->items) {
        // A popup entry is searched but never matches by itself. Depth first means that an id
        // inside an earlier popup wins over the same id further down this menu.
        if (entry.popup != 0) {
            if (MenuItem* inner = find_item(entry.popup, item, flags)) {
                return inner;
            }
        } else if (!(entry.flags & MF_SEPARATOR) && entry.id == item) {
            return &entry;
        }
    }
    return nullptr;
}

// Which menu holds the entry, for DeleteMenu.
Menu* holder_of(HMENU handle, UINT item, UINT flags, size_t* index) {
    Menu* menu = find_menu(handle);
    if (menu == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& entry = menu->items[i];
        bool match = (flags & MF_BYPOSITION)
                         ? i == item
                         : entry.popup == 0 && !(entry.flags & MF_SEPARATOR) && entry.id == item;
        if (match) {
            *index = i;
            return menu;
        }
        if (!(flags & MF_BYPOSITION) && entry.popup != 0) {
            if (Menu* inner = holder_of(entry.popup, item, flags, index)) {
                return inner;
            }
        }
    }
    return nullptr;
}

}  // namespace

Menu* find_menu(HMENU menu) {
    return menus().find(menu);
}

HMENU create_menu() {
    return menus().insert(Menu{});
}

void reset_menus() {
    menus().clear();
}

// Splits an entry's raw text for display. "&Save\tCtrl+S" gives text "Save", keys "Ctrl+S",
// mnemonic 'S' and underline 0; "Fish && E&xit" gives "Fish & Exit", 'X' and 8.
MenuLabel menu_label(const std::string& text) {
    MenuLabel label;
    std::string shown = text;
    // The leading "\b" only marks where the bar's right-hand group starts and is not shown.
    if (!shown.empty() && shown.front() == '\b') {
        shown.erase(0, 1);
    }
    // Split off before the "&" pass, so an "&" among the keys is shown as it stands.
    size_t tab = shown.find('\t');
    if (tab != std::string::npos) {
        label.keys = shown.substr(tab + 1);
        shown.resize(tab);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        // An "&" at the very end has no letter to mark and is kept as text. Only the first marked
        // letter becomes the mnemonic; later marks are dropped from the text without effect.
        if (shown[i] == '&' && i + 1 < shown.size()) {
            ++i;
            if (shown[i] != '&' && label.mnemonic == 0) {
                label.mnemonic =
                    static_cast<char>(std::toupper(static_cast<unsigned char>(shown[i])));
                label.underline = static_cast<int>(label.text.size());
            }
        }
        label.text.push_back(shown[i]);
    }
    return label;
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
    // Each call builds new menus from the template, so changes to one loaded copy don't show in
    // another.
    const MenuTemplate* found = zirt::platform::find_menu_template(instance, name);
    return found != nullptr ? build_menu(found->items) : 0;
}

BOOL DestroyMenu(HMENU handle) {
    Menu* menu = find_menu(handle);
    if (menu == nullptr) {
        return FALSE;
    }
    // The entries are moved out and the handle erased before the popups are destroyed, so the
    // recursion never touches a record that is going away, and a popup leading back to this handle
    // finds nothing.
    std::vector<MenuItem> items = std::move(menu->items);
    menus().erase(handle);
    for (const MenuItem& item : items) {
        if (item.popup != 0) {
            DestroyMenu(item.popup);
        }
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    return find_menu(menu) != nullptr ? TRUE : FALSE;
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuItem* item =
        position >= 0 ? find_item(menu, static_cast<UINT>(position), MF_BYPOSITION) : nullptr;
    return item != nullptr ? item->popup : 0;
}

int GetMenuItemCount(HMENU handle) {
    Menu* menu = find_menu(handle);
    return menu != nullptr ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    MenuItem* item =
        position >= 0 ? find_item(menu, static_cast<UINT>(position), MF_BYPOSITION) : nullptr;
    // Popups and separators have no command, so they give the same 0xFFFF as a position out of
    // range.
    if (item == nullptr || item->popup != 0 || (item->flags & MF_SEPARATOR)) {
        return 0xFFFF;
    }
    return item->id;
}

int GetMenuString(HMENU menu, UINT id, LPSTR buffer, int size, UINT flags) {
    MenuItem* item = find_item(menu, id, flags);
    if (item == nullptr || buffer == nullptr || size <= 0) {
        return 0;
    }
    // One byte is kept for the terminator, which the returned count leaves out: "&Open" into a
    // buffer of 5 gives "&Ope" and 4. The text is the raw one, with "&" and "\t" still in it.
    size_t count = std::min(item->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, item->text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    MenuItem* item = find_item(menu, id, flags);
    return item != nullptr ? item->flags : 0xFFFF;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
    // `check` carries both the new state and the way to look up, so only the position bit is
    // passed on to the search.
    MenuItem* item = find_item(menu, id, check & MF_BYPOSITION);
    if (item == nullptr) {
        return 0xFFFFFFFF;
    }
    DWORD before = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    request_redraw();
    return before;
}

BOOL AppendMenu(HMENU handle, UINT flags, UINT id, LPCSTR text) {
    Menu* menu = find_menu(handle);
    if (menu == nullptr) {
        return FALSE;
    }
    // Only the low 16 bits of the id are kept: 0x12345 is stored as 0x2345. For a popup the
    // parameter is a menu handle instead, and is stored in full below.
    MenuItem item{flags, static_cast<WORD>(id), text != nullptr ? text : "", 0};
    if (flags & MF_POPUP) {
        item.popup = static_cast<HMENU>(id);
        item.id = 0;
    }
    menu->items.push_back(std::move(item));
    request_redraw();
    return TRUE;
}

// Removes the entry; a popup entry's menu is destroyed with it.
BOOL DeleteMenu(HMENU handle, UINT id, UINT flags) {
    size_t index = 0;
    Menu* menu = holder_of(handle, id, flags, &index);
    if (menu == nullptr) {
        return FALSE;
    }
    // Copied before the erase, which invalidates references to the entry.
    HMENU popup = menu->items[index].popup;
    menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (popup != 0) {
        DestroyMenu(popup);
    }
    request_redraw();
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    Window* window = find_window(hwnd);
    // A handle whose menu has since been destroyed reads as no menu, though the window still
    // stores it.
    return window != nullptr && !(window->style & WS_CHILD) && IsMenu(window->menu) ? window->menu
                                                                                    : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* window = find_window(hwnd);
    // 0 is accepted and takes the bar away. The menu replaced is not destroyed; it stays valid for
    // whoever holds its handle.
    if (window == nullptr || (window->style & WS_CHILD) || (menu != 0 && !IsMenu(menu))) {
        return FALSE;
    }
    bool hadBar = window->menu != 0;
    window->menu = menu;
    note_geometry_change();
    request_redraw();
    // Only gaining or losing the bar changes the client area, so swapping one menu for another
    // needs just the redraw. The new menu is already stored when the window hears of its size, so
    // its handlers see the new layout.
    if (hadBar != (menu != 0)) {
        invalidate_window(hwnd);
        send_size_and_move(hwnd, window->show == ShowState::Maximized   ? SIZE_MAXIMIZED
                                 : window->show == ShowState::Minimized ? SIZE_MINIMIZED
                                                                        : SIZE_RESTORED);
    }
    return TRUE;
}

void DrawMenuBar(HWND) {
    // The window is ignored and nothing is painted here; the bar is drawn when the requested
    // redraw takes place.
    request_redraw();
}
