// IsDialogMessage: the keyboard interface of a dialog (see dialogs.h for the rules).
#include <cctype>
#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/input.h"
#include "platform/user/label_text.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// Gives a dialog its keyboard interface by looking at messages before they are dispatched.
// IsDialogMessage lets handle_dialog_key try Tab, Enter, Escape and mnemonic letters first, then
// translates and dispatches whatever that leaves. What a control is and which keys it keeps comes
// from its WM_GETDLGCODE answer, not from its class. A key-down used up here is not translated, so
// no WM_CHAR follows from it.
constexpr LRESULT PUSH_BUTTON = DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON;

// With a message the control can answer for that very key; without one it is asked only what kind
// of control it is.
LRESULT dialog_code(HWND control, const MSG* msg = nullptr) {
    return SendMessage(control, WM_GETDLGCODE, msg != nullptr ? msg->wParam : 0,
                       reinterpret_cast<LPARAM>(msg));
}

bool usable(HWND control) {
    return IsWindowVisible(control) && is_effectively_enabled(control);
}

// Returns a copy, so a loop over it stays valid when a message sent on the way creates or destroys
// controls. Callers recheck each handle with IsWindow for the same reason.
std::vector<HWND> controls_of(HWND dialog) {
    Window* window = find_window(dialog);
    return window == nullptr ? std::vector<HWND>{} : window->children;
}

// The control of the dialog that holds the focus (the focus may lie in a part of it, such as the
// edit field of a combo box), or 0.
HWND focused_control(HWND dialog) {
    HWND hwnd = GetFocus();
    while (hwnd != 0 && GetParent(hwnd) != dialog) {
        Window* window = find_window(hwnd);
        // A window without WS_CHILD ends the climb with 0, so a focus outside the dialog counts as
        // no focused control.
        hwnd = window != nullptr && (window->style & WS_CHILD) ? window->parent : 0;
    }
    return hwnd;
}

// Steps through the controls from the focused one, wrapping, and returns the first that `accept`
// takes; the focused control itself comes last.
template <typename Accept>
HWND next_control(HWND dialog, HWND from, bool backwards, Accept accept) {
    std::vector<HWND> controls = controls_of(dialog);
    size_t count = controls.size();
    size_t start = count;
    for (size_t i = 0; i < count; ++i) {
        if (controls[i] == from) {
            start = i;
        }
    }
    for (size_t step = 1; step <= count; ++step) {
        // With 4 controls and the focus on index 1, forwards visits 2, 3, 0, 1 and backwards 0, 3,
        // 2, 1. When `from` is not in the list, start stays 4 and the walk runs 0 to 3 or 3 to 0.
        // Adding count before subtracting step keeps the unsigned value from wrapping.
        size_t index = start == count ? (backwards ? count - step : step - 1)
                       : backwards    ? (start + count - step) % count
                                      : (start + step) % count;
        if (IsWindow(controls[index]) && accept(controls[index])) {
            return controls[index];
        }
    }
    return 0;
}

void move_tab(HWND dialog, bool backwards) {
    HWND next = next_control(dialog, focused_control(dialog), backwards, [](HWND control) {
        return (GetWindowLong(control, GWL_STYLE) & WS_TABSTOP) && usable(control);
    });
    if (next != 0) {
        focus_dialog_control(next);
    }
}

void send_click(HWND dialog, int id, HWND button) {
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(button, BN_CLICKED));
}

HWND default_button(HWND dialog) {
    for (HWND control : controls_of(dialog)) {
        if (IsWindow(control) && (dialog_code(control) & DLGC_DEFPUSHBUTTON)) {
            return control;
        }
    }
    return 0;
}

// A push button that has the focus and lies directly in the dialog wins over the default button.
// If the chosen button is disabled, Enter does nothing; IDOK with handle 0 is sent only when there
// is no default button at all.
void press_default(HWND dialog, HWND focus, LRESULT focusCode) {
    HWND button =
        (focusCode & PUSH_BUTTON) && GetParent(focus) == dialog ? focus : default_button(dialog);
    if (button != 0 && !is_effectively_enabled(button)) {
        return;
    }
    send_click(dialog, button != 0 ? GetDlgCtrlID(button) : IDOK, button);
}

bool on_key_down(HWND dialog, const MSG& msg) {
    if (msg.wParam != VK_TAB && msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE) {
        return false;
    }
    LRESULT code = dialog_code(msg.hwnd, &msg);
    // A control such as one that takes Enter itself gets the key by this answer; DLGC_WANTTAB
    // below releases Tab alone.
    if (code & DLGC_WANTALLKEYS) {
        return false;
    }
    switch (msg.wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) {
                return false;
            }
            move_tab(dialog, GetKeyState(VK_SHIFT) < 0);
            return true;
        case VK_RETURN:
            press_default(dialog, msg.hwnd, code);
            return true;
        default:
            // The command goes out even when the dialog has no IDCANCEL control; the handle is
            // then 0.
            send_click(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
            return true;
    }
}

char mnemonic_of(HWND control) {
    int length = GetWindowTextLength(control);
    // One byte more than the text, for the terminator GetWindowText writes; the resize below cuts
    // it off again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowText(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return label_mnemonic(text);
}

// The letter reaches labels and buttons only; a label hands the focus to the next control that
// is not a label.
bool on_mnemonic(HWND dialog, WPARAM character) {
    auto letter = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    // Space and control characters are no mnemonics, so they go on to the focused control.
    if (static_cast<unsigned char>(letter) <= ' ') {
        return false;
    }
    // The search starts after the focused control, so where a letter is shared and the focus
    // moves, pressing it again reaches the next match.
    HWND found = next_control(dialog, focused_control(dialog), false, [letter](HWND control) {
        LRESULT code = dialog_code(control);
        bool label = (code & DLGC_STATIC) && !(GetWindowLong(control, GWL_STYLE) & SS_NOPREFIX);
        return (label || (code & DLGC_BUTTON)) && usable(control) && mnemonic_of(control) == letter;
    });
    if (found == 0) {
        return false;
    }
    LRESULT code = dialog_code(found);
    if (code & DLGC_STATIC) {
        HWND next = next_control(dialog, found, false, [](HWND control) {
            return !(dialog_code(control) & DLGC_STATIC) && usable(control);
        });
        // Even when no control follows the label, the letter counts as used and is not dispatched.
        if (next != 0) {
            focus_dialog_control(next);
        }
    } else if (code & PUSH_BUTTON) {
        // A push button is clicked without being given the focus.
        send_click(dialog, GetDlgCtrlID(found), found);
    } else if (code & DLGC_BUTTON) {  // a check box or radio button: as Space on it
        focus_dialog_control(found);
        SendMessage(found, WM_KEYDOWN, VK_SPACE, 0);
        SendMessage(found, WM_KEYUP, VK_SPACE, 0);
    } else {
        focus_dialog_control(found);
    }
    return true;
}

bool handle_dialog_key(HWND dialog, const MSG& msg) {
    switch (msg.message) {
        case WM_KEYDOWN:
            return on_key_down(dialog, msg);
        case WM_SYSCHAR:
            // Unlike WM_CHAR below, an Alt letter is tried without asking the focused control, so
            // mnemonics work from an edit field too. One that matches nothing is dispatched and
            // can still reach the menu bar.
            return on_mnemonic(dialog, msg.wParam);
        case WM_CHAR:
            return !(dialog_code(msg.hwnd, &msg) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) &&
                   on_mnemonic(dialog, msg.wParam);
        default:
            return false;
    }
}

}  // namespace

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

// TRUE means the message is done with, dispatched or used up, and the caller must not dispatch it
// again. FALSE leaves it to the caller: a null message, a dialog that is gone, or a window outside
// the dialog.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (msg == nullptr || !IsWindow(dialog) || msg->hwnd == 0 ||
        (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) {
        return FALSE;
    }
    if (!handle_dialog_key(dialog, *msg)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    return TRUE;
}
