// The default processing of MDI frames and children, and the MDI keys.
#include <cstring>

#include "platform/user/input.h"
#include "platform/user/mdi.h"
#include "platform/user/mdi_internal.h"
#include "platform/user/menu_internal.h"
#include "platform/user/menus.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// Gives MDI frames and children their default handling of messages, and turns Ctrl+F4 and Ctrl+F6
// into commands for the active child. Both the keys and the child's window menu deliver
// WM_SYSCOMMAND to a child; DefMDIChildProc passes it to child_command, which sends most of the
// work to the client as WM_MDI messages. The frame's side keeps the client fitted to the frame and
// maps the command ids of the window list back to children.
constexpr int VK_F6 = VK_F1 + 5;

struct SystemItem {
    WPARAM command;
    // "&" marks the mnemonic and the part after the tab is shown as the key name. That part is
    // only a label: TranslateMDISysAccel does the keys' work.
    const char* text;
};

// The child's window menu; 0 marks a separator.
constexpr SystemItem SYSTEM_ITEMS[] = {
    {SC_RESTORE, "&Restore"},
    {SC_MOVE, "&Move"},
    {SC_SIZE, "&Size"},
    {SC_MINIMIZE, "Mi&nimize"},
    {SC_MAXIMIZE, "Ma&ximize"},
    {0, nullptr},
    {SC_CLOSE, "&Close\tCtrl+F4"},
    {0, nullptr},
    {SC_NEXTWINDOW, "Nex&t\tCtrl+F6"},
};

// Grays what would change nothing or cannot apply: for a maximized child Move, Size and Maximize
// are gray while Restore and Minimize stay live. Close and the next-window command take the
// default and stay live in each state.
bool grayed(WPARAM command, ShowState show) {
    switch (command) {
        case SC_RESTORE:
            return show == ShowState::Normal;
        case SC_MOVE:
        case SC_SIZE:
            return show != ShowState::Normal;
        case SC_MINIMIZE:
            return show == ShowState::Minimized;
        case SC_MAXIMIZE:
            return show == ShowState::Maximized;
        default:
            return false;
    }
}

// Shown under the child's top-left corner; the chosen command comes back as WM_SYSCOMMAND.
void open_system_menu(HWND child) {
    Window* window = find_window(child);
    if (window == nullptr) {
        return;
    }
    HMENU popup = create_menu();
    for (const SystemItem& item : SYSTEM_ITEMS) {
        // The null text is tested first, so a separator's command 0 never reaches grayed.
        UINT flags = item.text == nullptr                 ? MF_SEPARATOR
                     : grayed(item.command, window->show) ? MF_GRAYED
                                                          : MF_STRING;
        AppendMenu(popup, flags, item.command, item.text);
    }
    display::CellRect cells = window_cells(child);
    // Returns only when the menu has closed. The choice is posted with its id, not with the menu,
    // so the popup can be destroyed right after. Messages dispatched meanwhile may destroy the
    // child, so the window pointer from above must not be used from here on.
    track_popup(child, popup, cells.left, cells.top + 1, WM_SYSCOMMAND);
    DestroyMenu(popup);
}

LRESULT child_command(HWND hwnd, HWND client, WPARAM wParam, LPARAM lParam) {
    // Windows keeps the low four bits of a system command for itself, so 0xF012 has to match
    // SC_MOVE, 0xF010. The unmasked value is what gets passed on.
    switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
            SendMessage(client, WM_MDIMAXIMIZE, hwnd, 0);
            return 0;
        case SC_MINIMIZE:
            // The state is set first, so that the arranging finds this child already minimized.
            set_show_state(hwnd, ShowState::Minimized);
            arrange_mdi_icons(client);
            refresh_mdi(client);
            return 0;
        case SC_RESTORE:
            SendMessage(client, WM_MDIRESTORE, hwnd, 0);
            return 0;
        case SC_NEXTWINDOW:
            SendMessage(client, WM_MDINEXT, hwnd, 0);
            return 0;
        case SC_KEYMENU:
            // Alt+Minus belongs to the child. Other menu keys go to the frame, since a child
            // window has no menu bar of its own.
            if (lParam == '-') {
                open_system_menu(hwnd);
                return 0;
            }
            return SendMessage(GetParent(client), WM_SYSCOMMAND, wParam, lParam);
        default:
            return DefWindowProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
    }
}

}  // namespace

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            if (IsWindow(client)) {
                MoveWindow(client, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            }
            break;
        case WM_SETFOCUS:
            if (IsWindow(client)) {
                SetFocus(client);
            }
            return 0;
        case WM_COMMAND:
            // Ids from firstId on stand for the children in list order: with firstId 100 and three
            // children, 100 to 102 match and 103 goes to the default. The lower bound is tested
            // before the subtraction, which would wrap round for a smaller id.
            if (MdiClient* c = mdi_client(client);
                c != nullptr && wParam >= c->firstId && wParam - c->firstId < c->children.size()) {
                // The handle is copied out because the client's record is valid only until the
                // next call into a window procedure; c must not be read after the first
                // SendMessage.
                HWND child = c->children[wParam - c->firstId];
                if (IsIconic(child)) {
                    SendMessage(client, WM_MDIRESTORE, child, 0);
                }
                SendMessage(client, WM_MDIACTIVATE, child, 0);
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProc(frame, message, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND client = mdi_client_of(hwnd);
    if (client == 0) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case WM_CLOSE:
            SendMessage(client, WM_MDIDESTROY, hwnd, 0);
            return 0;
        case WM_SETTEXT: {
            // The default stores the new text first; refreshing earlier would rebuild the window
            // list and the caption from the old title.
            LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
            refresh_mdi(client);
            return result;
        }
        case WM_SIZE:
            refresh_mdi(client);
            break;
        case WM_SETFOCUS:
            activate_mdi_child_of(hwnd);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
            // An icon's title is too small to drag about: a press on it restores the child.
            if (IsIconic(hwnd)) {
                SendMessage(client, WM_MDIRESTORE, hwnd, 0);
                return 0;
            }
            break;
        case WM_SYSCHAR:
            // A second way to the window menu besides SC_KEYMENU, for the typed character. Other
            // characters go to the default processing.
            if ((lParam & KF_ALTDOWN_BIT) && wParam == '-') {
                open_system_menu(hwnd);
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            return child_command(hwnd, client, wParam, lParam);
        default:
            break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// TRUE means the key is used up and the caller must not translate or dispatch the message.
// GetKeyState is negative while a key is down, so a value of 0 or more means Ctrl is up.
BOOL TranslateMDISysAccel(HWND client, const MSG* msg) {
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) ||
        GetKeyState(VK_CONTROL) >= 0 || (msg->wParam != VK_F4 && msg->wParam != VK_F6)) {
        return FALSE;
    }
    MdiClient* c = mdi_client(client);
    HWND frame = GetParent(client);
    // Only keys meant for the frame or a window inside it count, so Ctrl+F4 in some other
    // top-level window does not close a child here.
    if (c == nullptr || c->active == 0 || (msg->hwnd != frame && !IsChild(frame, msg->hwnd))) {
        return FALSE;
    }
    SendMessage(c->active, WM_SYSCOMMAND, msg->wParam == VK_F4 ? SC_CLOSE : SC_NEXTWINDOW, 0);
    return TRUE;
}
