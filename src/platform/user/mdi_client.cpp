// The "MDICLIENT" class: its children, their activation and the window list.
#include <algorithm>
#include <string>

#include "platform/user/input.h"
#include "platform/user/mdi.h"
#include "platform/user/mdi_internal.h"
#include "platform/user/menu_internal.h"
#include "platform/user/menus.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// Built-in classes live as long as the program does: looked up once, not by name on every
// message an MDI child passes on.
WindowClass* client_class() {
    static WindowClass* const mdiClient = find_class("MDICLIENT");
    return mdiClient;
}

// A child already being destroyed counts as gone, and so does a window that now has another
// parent, so a kept handle is tested here before it is used.
bool alive_child(HWND client, HWND child) {
    Window* window = find_window(child);
    return window != nullptr && !window->destroying && window->parent == client;
}

// Cuts the last `listed` entries off the menu recorded in listedIn, which may differ from
// windowMenu by now. This relies on the list still being the tail of that menu: 6 entries with 4
// listed leaves 2.
void unlist(MdiClient& c) {
    if (Menu* menu = find_menu(c.listedIn)) {
        // The min keeps the unsigned subtraction from wrapping when the menu has become shorter
        // than the list.
        size_t keep = menu->items.size() - std::min(c.listed, menu->items.size());
        menu->items.resize(keep);
    }
    c.listedIn = 0;
    c.listed = 0;
}

// Must follow unlist: a second call would append a second list while `listed` counted only the
// newer one.
void list_children(MdiClient& c) {
    Menu* menu = find_menu(c.windowMenu);
    if (menu == nullptr || c.children.empty()) {
        return;
    }
    // Counted before the separator goes in, so that unlist removes the separator too. A menu with
    // 2 entries and 3 children grows to 6, and `listed` is 4.
    size_t before = menu->items.size();
    if (!menu->items.empty()) {
        menu->items.push_back({MF_SEPARATOR, 0, "", 0});
    }
    for (size_t i = 0; i < c.children.size(); ++i) {
        UINT flags = c.children[i] == c.active ? MF_CHECKED : MF_STRING;
        std::string text = "&" + std::to_string(i + 1) + " " + live_window(c.children[i]).text;
        menu->items.push_back({flags, static_cast<WORD>(c.firstId + i), text, 0});
    }
    c.listedIn = c.windowMenu;
    c.listed = menu->items.size() - before;
}

// An empty text takes the title out of the frame's caption again once the active child is no
// longer maximized or there is none.
void join_title(HWND client, const MdiClient& c) {
    Window* frame = find_window(GetParent(client));
    if (frame == nullptr) {
        return;
    }
    Window* active = find_window(c.active);
    std::string joined = active != nullptr && active->show == ShowState::Maximized
                             ? " - [" + active->text + "]"
                             : "";
    if (frame->joinedTitle != joined) {
        frame->joinedTitle = joined;
        request_redraw();
    }
}

// The record belongs to the client window, which holds the pointer in its extra slot 0 until
// destroy_record frees it. Without creation data the record keeps its default menu and first id.
MdiClient* create_record(HWND client, LPARAM lParam) {
    auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    auto* data = create != nullptr ? static_cast<const CLIENTCREATESTRUCT*>(create->lpCreateParams)
                                   : nullptr;
    auto* c = new MdiClient;
    if (data != nullptr) {
        c->windowMenu = data->hWindowMenu;
        c->firstId = data->idFirstChild;
    }
    SetWindowLong(client, 0, reinterpret_cast<LONG_PTR>(c));
    return c;
}

void destroy_record(HWND client) {
    auto* c = reinterpret_cast<MdiClient*>(GetWindowLong(client, 0));
    if (c != nullptr) {
        // The menu is not destroyed with the client, so the entries that name its children have to
        // come out first.
        unlist(*c);
        SetWindowLong(client, 0, 0);
        delete c;
    }
}

// The next place a new child takes: one cell down and two right of the one before.
RECT default_place(HWND client, const MDICREATESTRUCT& request, size_t index) {
    RECT area{};
    GetClientRect(client, &area);
    // The steps start over after eight children: index 3 lands 6 cell widths right and 3 cell
    // heights down, index 8 back in the corner.
    int step = static_cast<int>(index % 8);
    int x = request.x == CW_USEDEFAULT ? step * 2 * CELL_WIDTH : request.x;
    // The x field decides for both coordinates, and cx below for both sizes; CW_USEDEFAULT in y or
    // cy alone is not looked at.
    int y = request.x == CW_USEDEFAULT ? step * CELL_HEIGHT : request.y;
    int cx = request.cx == CW_USEDEFAULT ? static_cast<int>(area.right * 3 / 4) : request.cx;
    int cy = request.cx == CW_USEDEFAULT ? static_cast<int>(area.bottom * 3 / 4) : request.cy;
    return {x, y, x + cx, y + cy};
}

LRESULT create_child(HWND client, const MDICREATESTRUCT* request) {
    MdiClient* c = mdi_client(client);
    if (c == nullptr || request == nullptr) {
        return 0;
    }
    // While the active child is maximized a new one is created maximized too, and
    // activate_mdi_child then restores the old one.
    bool maximize = (request->style & WS_MAXIMIZE) || IsZoomed(c->active);
    RECT place = default_place(client, *request, c->children.size());
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_OVERLAPPEDWINDOW | WS_VISIBLE |
                  (request->style & (WS_MINIMIZE | WS_VSCROLL | WS_HSCROLL)) |
                  (maximize ? WS_MAXIMIZE : 0);
    // The new child is not in the list yet, so the size is its index: with first id 100 and two
    // children it gets 102.
    auto id = static_cast<HMENU>(c->firstId + c->children.size());
    HWND child = CreateWindow(request->szClass, request->szTitle, style, place.left, place.top,
                              place.right - place.left, place.bottom - place.top, client, id,
                              request->hOwner, const_cast<MDICREATESTRUCT*>(request));
    // The child's creation handlers may have destroyed the client or the child, so the record is
    // fetched again and the child checked before it is listed.
    c = mdi_client(client);
    if (child == 0 || c == nullptr || !alive_child(client, child)) {
        return child != 0 && IsWindow(child) ? child : 0;
    }
    c->children.push_back(child);
    if (request->style & WS_MINIMIZE) {
        arrange_mdi_icons(client);
    }
    activate_mdi_child(client, child);
    return IsWindow(child) ? child : 0;
}

// Wraps from the last child to the first. The answer is 0 when `from` is not listed or is the only
// child, so a child is never its own successor.
HWND next_child(const MdiClient& c, HWND from) {
    auto at = std::find(c.children.begin(), c.children.end(), from);
    if (at == c.children.end() || c.children.size() < 2) {
        return 0;
    }
    ++at;
    return at == c.children.end() ? c.children.front() : *at;
}

// The child that goes is deactivated first and the next one activated, so a program that
// switches its menus on activation ends with the survivor's.
LRESULT destroy_child(HWND client, HWND child) {
    MdiClient* c = mdi_client(client);
    if (c == nullptr || !alive_child(client, child)) {
        return 0;
    }
    if (c->active == child) {
        if (HWND next = next_child(*c, child)) {
            activate_mdi_child(client, next);
        } else {
            // Cleared before the message goes out, so that a handler asking for the active child
            // already gets 0.
            c->active = 0;
            SendMessage(child, WM_MDIACTIVATE, FALSE, MAKELONG(0, child));
        }
    }
    // The activation messages above ran program code. The record is looked up again, and `active`
    // is cleared in case a handler made the leaving child active once more.
    if ((c = mdi_client(client)) != nullptr) {
        std::erase(c->children, child);
        if (c->active == child) {
            c->active = 0;
        }
    }
    // By now the child is off the list, so requests its destruction handlers send to the client no
    // longer find it there.
    DestroyWindow(child);
    refresh_mdi(client);
    arrange_mdi_icons(client);
    return 0;
}

void restore_child(HWND client, HWND child) {
    if (!alive_child(client, child)) {
        return;
    }
    // Read before the state changes; afterwards the child no longer tells that it left a gap in
    // the icon row.
    bool wasIcon = IsIconic(child);
    set_show_state(child, ShowState::Normal);
    if (wasIcon) {
        arrange_mdi_icons(client);
    }
    refresh_mdi(client);
}

// A zero half of lParam leaves that menu as it is. The window list is taken out of the old window
// menu here, and refresh_mdi appends it to whichever menu is current afterwards.
LRESULT set_menus(HWND client, LPARAM lParam) {
    MdiClient* c = mdi_client(client);
    if (c == nullptr) {
        return 0;
    }
    HWND frame = GetParent(client);
    HMENU old = GetMenu(frame);
    HMENU frameMenu = LOWORD(lParam);
    HMENU windowMenu = HIWORD(lParam);
    unlist(*c);
    if (windowMenu != 0) {
        c->windowMenu = windowMenu;
    }
    if (frameMenu != 0) {
        SetMenu(frame, frameMenu);
    }
    refresh_mdi(client);
    return old;
}

LRESULT client_command(HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MDICREATE:
            return create_child(client, reinterpret_cast<const MDICREATESTRUCT*>(lParam));
        case WM_MDIDESTROY:
            return destroy_child(client, wParam);
        case WM_MDIACTIVATE:
            activate_mdi_child(client, wParam);
            return 0;
        case WM_MDINEXT: {
            MdiClient* c = mdi_client(client);
            // A wParam of 0 means starting from the active child. With fewer than two children
            // next_child gives 0, which activate_mdi_child ignores as unlisted.
            HWND next = c != nullptr ? next_child(*c, wParam != 0 ? wParam : c->active) : 0;
            activate_mdi_child(client, next);
            return 0;
        }
        case WM_MDIGETACTIVE: {
            MdiClient* c = mdi_client(client);
            return c != nullptr ? c->active : 0;
        }
        case WM_MDIRESTORE:
            restore_child(client, wParam);
            return 0;
        case WM_MDIMAXIMIZE:
            if (alive_child(client, wParam)) {
                // Maximized before it is activated, so that activate_mdi_child finds both children
                // zoomed and restores the old one. The refresh afterwards is needed when the child
                // was active already, since activation then skips its own.
                set_show_state(wParam, ShowState::Maximized);
                activate_mdi_child(client, wParam);
                refresh_mdi(client);
            }
            return 0;
        case WM_MDICASCADE:
            cascade_mdi_children(client);
            return TRUE;
        case WM_MDITILE:
            tile_mdi_children(client);
            return TRUE;
        case WM_MDIICONARRANGE:
            arrange_mdi_icons(client);
            return 0;
        case WM_MDISETMENU:
            return set_menus(client, lParam);
        default:
            return DefWindowProc(client, message, wParam, lParam);
    }
}

LRESULT client_proc(HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            create_record(client, lParam);
            return 0;
        // The record is kept until this message, so requests that arrive during the earlier steps
        // of destruction still find it.
        case WM_NCDESTROY:
            destroy_record(client);
            return 0;
        case WM_SIZE:
            fit_mdi_children(client);
            return 0;
        case WM_SETFOCUS:
            if (MdiClient* c = mdi_client(client); c != nullptr && c->active != 0) {
                SetFocus(c->active);
            }
            return 0;
        default:
            return client_command(client, message, wParam, lParam);
    }
}

}  // namespace

// Answers null for a window of another class, whose extra data must not be read as a record, and
// for a client without a record. Each call may shrink `children`, so iterators and indexes into it
// do not survive another call; the pointer itself holds only until the client is destroyed.
MdiClient* mdi_client(HWND client) {
    Window* window = find_window(client);
    if (window == nullptr || window->windowClass != client_class() || window->extra.empty()) {
        return nullptr;
    }
    auto* c = reinterpret_cast<MdiClient*>(window->extra[0]);
    if (c != nullptr) {
        std::erase_if(c->children, [&](HWND child) { return !alive_child(client, child); });
        if (c->active != 0 && !alive_child(client, c->active)) {
            c->active = 0;
        }
    }
    return c;
}

// Only whether the parent is a client with its state: each use of that state prunes its lists
// through mdi_client, so a child's every message need not.
HWND mdi_client_of(HWND child) {
    Window* window = find_window(child);
    if (window == nullptr || !(window->style & WS_CHILD)) {
        return 0;
    }
    Window* parent = find_window(window->parent);
    bool isClient = parent != nullptr && parent->windowClass == client_class() &&
                    !parent->extra.empty() && parent->extra[0] != 0;
    return isClient ? window->parent : 0;
}

// Call this after any change to the children, their order, titles or states. Ids follow list
// positions, so when the second of 100, 101, 102 goes, the third becomes 101, matching the id its
// menu entry gets.
void refresh_mdi(HWND client) {
    MdiClient* c = mdi_client(client);
    if (c == nullptr) {
        return;
    }
    for (size_t i = 0; i < c->children.size(); ++i) {
        live_window(c->children[i]).id = static_cast<int>(c->firstId + i);
    }
    unlist(*c);
    list_children(*c);
    join_title(client, *c);
    request_redraw();
}

// Activating the child that is active already sends no messages and only brings the focus back to
// it.
void activate_mdi_child(HWND client, HWND child) {
    MdiClient* c = mdi_client(client);
    if (c == nullptr ||
        std::find(c->children.begin(), c->children.end(), child) == c->children.end()) {
        return;
    }
    HWND old = c->active;
    if (old != child) {
        // The new child is maximized before the old one is restored. The second test reads both
        // states afresh, so it also covers a child that was maximized beforehand.
        if (IsZoomed(old) && !IsZoomed(child)) {
            set_show_state(child, ShowState::Maximized);
        }
        if (IsZoomed(old) && IsZoomed(child)) {
            set_show_state(old, ShowState::Normal);
        }
        if ((c = mdi_client(client)) == nullptr) {
            return;
        }
        // State, stacking order and window list are settled before either child hears of the
        // change, so their handlers see the new active child.
        c->active = child;
        bring_to_top(child);
        refresh_mdi(client);
        if (IsWindow(old)) {
            SendMessage(old, WM_MDIACTIVATE, FALSE, MAKELONG(child, old));
        }
        // The losing child's handler may have destroyed windows or activated another child; the
        // gaining message is sent only if this activation still stands.
        if (IsWindow(child) && (c = mdi_client(client)) != nullptr && c->active == child) {
            SendMessage(child, WM_MDIACTIVATE, TRUE, MAKELONG(child, old));
        }
    }
    c = mdi_client(client);
    HWND top = GetParent(client);
    // Climbs past frames that are child windows themselves to the top-level window, the one
    // GetActiveWindow can be compared with.
    for (Window* up = find_window(top); up != nullptr && (up->style & WS_CHILD);
         up = find_window(top)) {
        top = up->parent;
    }
    bool frameActive = GetActiveWindow() == top || GetActiveWindow() == 0;
    // Focus moves only when this top-level window is active or none is, and stays put when it is
    // already on the child or on a control inside it.
    if (c != nullptr && c->active == child && frameActive && !IsChild(child, GetFocus()) &&
        GetFocus() != child) {
        SetFocus(child);
    }
}

// Climbs from any window to the nearest MDI child around it: for a control inside a document it
// tests the control, then the document. With nested clients only the innermost is asked, and the
// climb ends at a window without WS_CHILD.
void activate_mdi_child_of(HWND hwnd) {
    for (HWND at = hwnd; at != 0; at = GetParent(at)) {
        if (HWND client = mdi_client_of(at)) {
            MdiClient* c = mdi_client(client);
            if (c != nullptr && c->active != at) {
                SendMessage(client, WM_MDIACTIVATE, at, 0);
            }
            return;
        }
        Window* window = find_window(at);
        if (window == nullptr || !(window->style & WS_CHILD)) {
            return;
        }
    }
}

void register_mdi_client_class() {
    WNDCLASS info{};
    info.lpfnWndProc = client_proc;
    // Room for the record pointer at index 0, which create_record fills and mdi_client reads.
    info.cbWndExtra = 4;
    // A class brush may be a system colour index plus one, which keeps colour 0 distinct from no
    // brush.
    info.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    info.lpszClassName = "MDICLIENT";
    register_builtin_class(info, nullptr);
}

}  // namespace zirt::platform::user
