// Window records: creation, destruction, window longs, text and relations.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "platform/user/clipboard_store.h"
#include "platform/user/drop_target.h"
#include "platform/user/input.h"
#include "platform/user/menu_internal.h"
#include "platform/user/menus.h"
#include "platform/user/message_queue.h"
#include "platform/user/paint_store.h"
#include "platform/user/test_seams.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {

// One slot for each value up to 0xFFFF, the highest handle take_handle issues. insert_window fills
// a slot and remove_window empties it.
constinit Window* windowSlots[0x10000] = {};

namespace {

// Holds the supply of handles and the order of the top-level windows; the records themselves hang
// in windowSlots, and each window lists its own children.
struct WindowTable {
    std::deque<HWND> reusable;  // freed handles, oldest first
    unsigned nextUnused = FIRST_HWND;
    std::vector<HWND> topLevel;  // bottom of the z-order first
};

WindowTable& table() {
    static WindowTable instance;
    return instance;
}

// Uses up the handles never issued before it reuses any, then takes the one freed longest ago. A
// stale handle thus stays dead as long as possible: 65520 windows are made before the first reuse.
// Returns 0 when all are taken.
HWND take_handle() {
    WindowTable& t = table();
    if (t.nextUnused <= 0xFFFF) {
        return static_cast<HWND>(t.nextUnused++);
    }
    if (t.reusable.empty()) {
        return 0;
    }
    HWND hwnd = t.reusable.front();
    t.reusable.pop_front();
    return hwnd;
}

// Returns the list itself, for changing in place. The parent of a child window must be alive, as
// it is not checked here.
std::vector<HWND>& siblings_of(const Window& window) {
    if (window.parent != 0 && (window.style & WS_CHILD)) {
        return find_window(window.parent)->children;
    }
    return table().topLevel;
}

// Default positions for CW_USEDEFAULT: top-level windows cascade from the screen's corner at three
// quarters of its size; children start at their parent's corner with no size.
void apply_defaults(CREATESTRUCT& create, bool child) {
    // CW_USEDEFAULT in x decides for y as well, whatever y holds, and likewise cx for cy. A
    // top-level window is placed at 18, 16, and on a screen of 720 by 400 gets 540 by 300.
    if (create.x == CW_USEDEFAULT) {
        create.x = child ? 0 : CELL_WIDTH * 2;
        create.y = child ? 0 : CELL_HEIGHT;
    }
    if (create.cx == CW_USEDEFAULT) {
        create.cx = child ? 0 : GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
        create.cy = child ? 0 : GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    }
}

// A new or raised window goes on top of its siblings, except that among top-level windows the
// pop-ups (dialogs, message boxes) stay above the overlapped ones: bringing a frame forward never
// hides a box that waits for an answer.
void put_on_top(std::vector<HWND>& siblings, HWND hwnd, DWORD style) {
    // The end of a list is its top. The window must not be in the list already; bring_to_top takes
    // it out first.
    if (&siblings != &table().topLevel || (style & WS_POPUP)) {
        siblings.push_back(hwnd);
        return;
    }
    // With A and B overlapped and P a pop-up, stored as A, B, P, a new overlapped C gives A, B, C,
    // P. Without pop-ups the search returns the end, and C goes on top.
    auto firstPopup = std::find_if(siblings.begin(), siblings.end(), [](HWND sibling) {
        return (live_window(sibling).style & WS_POPUP) != 0;
    });
    siblings.insert(firstPopup, hwnd);
}

// Owned windows go before their owner, as on the original platform.
void destroy_owned_windows(HWND owner) {
    // Walks a copy, because DestroyWindow changes the list and runs program code. Each handle is
    // looked up afresh, since an earlier round may have destroyed it. Windows owned by an owned
    // window go through the nested DestroyWindow.
    for (HWND hwnd : std::vector<HWND>(table().topLevel)) {
        Window* window = find_window(hwnd);
        if (window != nullptr && window->owner == owner && !window->destroying) {
            DestroyWindow(hwnd);
        }
    }
}

HWND insert_window(WindowClass* windowClass, const CREATESTRUCT& create, HWND owner) {
    HWND hwnd = take_handle();
    if (hwnd == 0) {
        return 0;
    }
    auto window = std::make_unique<Window>();
    window->hwnd = hwnd;
    window->windowClass = windowClass;
    window->procedure = windowClass->info.lpfnWndProc;
    // The three show bits are left out and applied after creation. Were they set here, set_visible
    // would take the window for one already shown and send no WM_SHOWWINDOW.
    window->style = static_cast<DWORD>(create.style) & ~(WS_MAXIMIZE | WS_MINIMIZE | WS_VISIBLE);
    window->text = create.lpszName != nullptr ? create.lpszName : "";
    window->rect = {create.x, create.y, create.x + std::max(create.cx, 0),
                    create.y + std::max(create.cy, 0)};
    window->restoreRect = window->rect;
    bool child = (create.style & WS_CHILD) != 0;
    window->parent = child ? create.hwndParent : 0;
    window->owner = child ? 0 : owner;
    // The menu argument has two meanings: for a child it is the control's id, for any other window
    // its menu bar.
    window->id = child ? static_cast<int>(create.hMenu) : 0;
    window->menu = child ? 0 : create.hMenu;
    window->instance = create.hInstance;
    // Extra bytes are rounded up to whole slots: 6 bytes give (6 + 3) / 4 = 2 slots, all starting
    // at 0.
    window->extra.assign(static_cast<size_t>((windowClass->info.cbWndExtra + 3) / 4), 0);
    ++windowClass->windows;
    Window& placed = *window;
    // Ownership passes to the slot here, and remove_window deletes the record. The slot is filled
    // before the handle enters a list, since lists may name live windows only.
    windowSlots[hwnd] = window.release();
    note_geometry_change();
    put_on_top(siblings_of(placed), hwnd, placed.style);
    return hwnd;
}

// Frees the record without sending window messages. The children must be gone already:
// destroy_tree removes them first.
void remove_window(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return;
    }
    std::vector<HWND>& siblings = window->parent != 0 && find_window(window->parent) != nullptr
                                      ? find_window(window->parent)->children
                                      : table().topLevel;
    std::erase(siblings, hwnd);
    // siblings_of goes by the WS_CHILD style, which SetWindowLong can change, so a raised window
    // may stand in the top-level list although it has a parent. A handle left behind there would
    // make live_window stop the program.
    std::erase(table().topLevel, hwnd);
    --window->windowClass->windows;
    // Read now, because the record is gone by the time the menu is destroyed.
    HMENU menu = window->menu;
    delete std::exchange(windowSlots[hwnd], nullptr);
    note_geometry_change();
    forget_fills(hwnd);
    // The menu bar goes with its window, as on the original platform.
    if (menu != 0) {
        DestroyMenu(menu);
    }
    // Handed back last, when nothing kept under this handle remains to be taken for a new
    // window's.
    table().reusable.push_back(hwnd);
}

// The creation messages; false when the window refused or vanished.
bool send_creation(HWND hwnd, CREATESTRUCT& create) {
    auto lParam = reinterpret_cast<LPARAM>(&create);
    // The two messages refuse differently: WM_NCCREATE with 0, WM_CREATE with -1. A handler may
    // also destroy the window and still return success, hence the check after each.
    if (SendMessage(hwnd, WM_NCCREATE, 0, lParam) == 0 || !IsWindow(hwnd)) {
        return false;
    }
    if (SendMessage(hwnd, WM_CREATE, 0, lParam) == -1 || !IsWindow(hwnd)) {
        return false;
    }
    return true;
}

// The window's first WM_SIZE and WM_MOVE. set_show_state sends its own pair, so the plain pair is
// sent only when neither style was asked for. If both were, maximizing wins.
void send_initial_geometry(HWND hwnd, bool maximize, bool minimize) {
    if (maximize) {
        set_show_state(hwnd, ShowState::Maximized);
    } else if (minimize) {
        set_show_state(hwnd, ShowState::Minimized);
    } else {
        send_size_and_move(hwnd, SIZE_RESTORED);
    }
}

// A window gets WM_DESTROY before its children do, and WM_NCDESTROY after they are gone. The
// caller must have set `destroying` already, which keeps a handler from starting the same
// destruction again.
void destroy_tree(HWND hwnd) {
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // Children may have been destroyed, or new ones made, by the handler: take them one at a time.
    while (Window* window = find_window(hwnd)) {
        // Children already marked are being taken down by a call further out and are passed over;
        // waiting for them here would never end.
        auto next = std::find_if(window->children.begin(), window->children.end(),
                                 [](HWND child) { return !live_window(child).destroying; });
        if (next == window->children.end()) {
            break;
        }
        HWND child = *next;
        // Does by hand what DestroyWindow does at its start, so that a DestroyWindow on this child
        // from a handler returns FALSE.
        live_window(child).destroying = true;
        forget_focus_within(child);
        destroy_tree(child);
    }
    if (find_window(hwnd) != nullptr) {
        SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    }
    // Timers and posted messages go before the handle is released, or a later window with the same
    // handle would receive them.
    forget_timers_of(hwnd);
    forget_posted_messages_of(hwnd);
    remove_window(hwnd);
}

}  // namespace

Window& live_window(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        std::fputs("window layer: a window list names a dead window\n", stderr);
        std::abort();
    }
    return *window;
}

const std::vector<HWND>& top_level_windows() {
    // The live list, not a copy: a caller that creates, raises or destroys windows while walking
    // it must copy it first.
    return table().topLevel;
}

void bring_to_top(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return;
    }
    std::vector<HWND>& siblings = siblings_of(*window);
    // Taken out and put in again, so the handle stands in the list once. An overlapped top-level
    // window still ends up below the pop-ups.
    std::erase(siblings, hwnd);
    put_on_top(siblings, hwnd, window->style);
    request_redraw();
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    WindowClass* windowClass = find_class(className);
    bool child = (style & WS_CHILD) != 0;
    Window* parentWindow = find_window(parent);
    // A child needs a live parent. For other windows the parent may be 0, but one that is given
    // must be alive and not on its way out, since it becomes the owner.
    if (windowClass == nullptr || (child && parentWindow == nullptr) ||
        (parent != 0 && (parentWindow == nullptr || parentWindow->destroying))) {
        return 0;
    }
    // Filled by position: height comes before width and y before x, the reverse of this function's
    // parameters. The structure lives on this stack frame, so its address is good only during the
    // creation messages.
    CREATESTRUCT create{
        param,      instance,  menu, parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, 0};
    apply_defaults(create, child);
    HWND hwnd = insert_window(windowClass, create, parent);
    if (hwnd == 0) {
        return 0;
    }
    // A refused window is destroyed in the usual way, so it still gets WM_DESTROY and
    // WM_NCDESTROY.
    if (!send_creation(hwnd, create)) {
        if (IsWindow(hwnd)) {
            DestroyWindow(hwnd);
        }
        return 0;
    }
    // Taken from the argument, because insert_window left these bits out of the record. Each step
    // from here on may run handlers that destroy the window, so its handle is checked again before
    // it is returned.
    send_initial_geometry(hwnd, (style & WS_MAXIMIZE) != 0, (style & WS_MINIMIZE) != 0);
    if (!IsWindow(hwnd)) {
        return 0;
    }
    if (style & WS_VISIBLE) {
        ShowWindow(hwnd, child ? SW_SHOWNA : SW_SHOW);
    }
    return IsWindow(hwnd) ? hwnd : 0;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* window = find_window(hwnd);
    // A second call from within WM_DESTROY or a focus change ends here, so each window is torn
    // down once.
    if (window == nullptr || window->destroying) {
        return FALSE;
    }
    // Set before anything that can run program code; from now on is_shown is false for the window
    // and everything in it.
    window->destroying = true;
    // Read while the record still exists; destroy_tree frees it.
    bool wasVisible = (window->style & WS_VISIBLE) != 0;
    forget_focus_within(hwnd);
    if (GetActiveWindow() == hwnd) {
        SetActiveWindow(0);
    }
    destroy_owned_windows(hwnd);
    destroy_tree(hwnd);
    if (wasVisible) {
        request_redraw();
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return find_window(hwnd) != nullptr;
}

LONG_PTR GetWindowLong(HWND hwnd, int index) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return 0;
    }
    switch (index) {
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(window->procedure);
        case GWL_HINSTANCE:
            return window->instance;
        case GWL_HWNDPARENT:
            // One value for two relations: the parent of a child, else the owner, as in GetParent.
            return window->parent != 0 ? window->parent : window->owner;
        case GWL_ID:
            return window->id;
        case GWL_STYLE:
            return static_cast<LONG_PTR>(window->style);
        default:
            break;
    }
    // Offsets count bytes in steps of four, while a slot holds a whole LONG_PTR. With 8 extra
    // bytes, offset 4 is slot 1; offsets 2 and 8 give 0.
    if (index < 0 || index % 4 != 0 || static_cast<size_t>(index / 4) >= window->extra.size()) {
        return 0;
    }
    return window->extra[static_cast<size_t>(index / 4)];
}

LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return 0;
    }
    LONG_PTR old = GetWindowLong(hwnd, index);
    switch (index) {
        case GWL_WNDPROC:
            // A null procedure is ignored, so the present one stays in use.
            if (value != 0) {
                window->procedure = reinterpret_cast<WNDPROC>(value);
            }
            return old;
        case GWL_ID:
            window->id = static_cast<int>(value);
            return old;
        case GWL_STYLE:
            window->style = static_cast<DWORD>(value);
            // The style decides on the frame and the menu bar, so rectangles worked out earlier
            // may no longer hold.
            note_geometry_change();
            request_redraw();
            return old;
        default:
            break;
    }
    // Indexes that can be read but not set, such as GWL_HWNDPARENT, are negative and end here with
    // 0 and nothing changed.
    if (index < 0 || index % 4 != 0 || static_cast<size_t>(index / 4) >= window->extra.size()) {
        return 0;
    }
    window->extra[static_cast<size_t>(index / 4)] = value;
    return old;
}

LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Calls the procedure it is given, not the window's present one; this is how a replacement
    // procedure passes messages on to the one it replaced.
    return procedure == nullptr ? 0 : procedure(hwnd, message, wParam, lParam);
}

void SetWindowText(HWND hwnd, LPCSTR text) {
    SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // Terminated beforehand, so the caller has an empty string even when the procedure does not
    // answer WM_GETTEXT.
    buffer[0] = '\0';
    // The size travels in wParam and is cut to 65535, the largest 16-bit count.
    auto capacity = static_cast<WPARAM>(std::min(size, 0xFFFF));
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
    Window* window = find_window(hwnd);
    if (window == nullptr || buffer == nullptr || size <= 0) {
        return 0;
    }
    // Leaves room for the terminator: a size of 4 and the name "Button" give "But" and return 3.
    size_t count = std::min(window->windowClass->name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, window->windowClass->name.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

HWND GetParent(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return 0;
    }
    return window->parent != 0 ? window->parent : window->owner;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return 0;
    }
    if (relation == GW_CHILD) {
        return window->children.empty() ? 0 : window->children.back();
    }
    if (relation == GW_OWNER) {
        return window->owner;
    }
    // GetWindow walks from the top of the z-order down: "next" is the one below.
    const std::vector<HWND>& siblings = siblings_of(*window);
    // The list runs bottom first. Stored as A, B, C, the first window is C, the last is A, and the
    // next after B is A.
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.back();
        case GW_HWNDLAST:
            return siblings.front();
        case GW_HWNDNEXT:
            return at == siblings.begin() ? 0 : *(at - 1);
        case GW_HWNDPREV:
            return at + 1 == siblings.end() ? 0 : *(at + 1);
        default:
            return 0;
    }
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* window = find_window(dialog);
    if (window == nullptr) {
        return 0;
    }
    // Looks at direct children only. If several share the id, the lowest in the z-order is
    // returned.
    for (HWND child : window->children) {
        if (live_window(child).id == id) {
            return child;
        }
    }
    return 0;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window == nullptr ? 0 : window->id;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    // Climbs from the window to its parents, so it finds descendants at any depth. A window is not
    // its own child, and owners do not count.
    for (Window* window = find_window(hwnd); window != nullptr && window->parent != 0;
         window = find_window(window->parent)) {
        if (window->parent == parent) {
            return TRUE;
        }
    }
    return FALSE;
}

namespace {

// Depth first, a window before its children, siblings from the top of the z-order down (the order
// in which GetWindow(GW_CHILD) then GW_HWNDNEXT would walk them). The list is copied at each level
// so that the callback may create or destroy windows.
bool enumerate(HWND parent, WNDENUMPROC procedure, LPARAM lParam) {
    Window* window = find_window(parent);
    // The callback may have destroyed the window it was just given; the walk then goes on with its
    // siblings.
    if (window == nullptr) {
        return true;
    }
    std::vector<HWND> children(window->children.rbegin(), window->children.rend());
    for (HWND child : children) {
        if (!IsWindow(child)) {
            continue;
        }
        // False from the callback ends the whole walk, not just this level, because every level
        // passes it up.
        if (!procedure(child, lParam) || !enumerate(child, procedure, lParam)) {
            return false;
        }
    }
    return true;
}

}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC procedure, LPARAM lParam) {
    if (procedure == nullptr) {
        return FALSE;
    }
    // FALSE means the callback stopped the walk. An unknown parent gives TRUE without a call.
    return enumerate(parent, procedure, lParam) ? TRUE : FALSE;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    const std::vector<HWND>& windows = top_level_windows();
    // From the top down, so the uppermost match wins. A null name matches anything; class names
    // ignore case, titles must match exactly.
    for (auto at = windows.rbegin(); at != windows.rend(); ++at) {
        Window* window = &live_window(*at);
        if (window->destroying) {
            continue;
        }
        if (className != nullptr && strcasecmp(window->windowClass->name.c_str(), className) != 0) {
            continue;
        }
        if (windowName != nullptr && window->text != windowName) {
            continue;
        }
        return *at;
    }
    return 0;
}

void zirt::platform::reset_window_system() {
    // Children first would be wrong: each top-level window takes its descendants with it.
    while (!top_level_windows().empty()) {
        HWND hwnd = top_level_windows().back();
        // DestroyWindow refuses a window already marked as being destroyed. Such a window is
        // removed directly, or the loop would meet it forever.
        if (!DestroyWindow(hwnd)) {
            remove_window(hwnd);
        }
    }
    // The stores are reset only after the windows are gone, because destroying windows still sends
    // messages and uses them.
    reset_queue();
    reset_timers();
    reset_focus();
    reset_input();
    reset_painter();
    reset_painting();
    reset_menus();
    reset_clipboard();
    shell::reset_drops();
    reset_io_sources();
    reset_classes();
}
