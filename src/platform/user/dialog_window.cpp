// The dialog class and dialogs made from templates: creation, the dialog window procedure with its
// default handling, DialogBoxParam, CreateDialogParam, EndDialog and the item functions.
#include <unordered_map>

#include "platform/user/controls.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// Builds dialogs from templates and gives them a window procedure that asks the dialog's DLGPROC
// first and falls back to default handling. create_dialog makes the hidden window, then its
// controls, installs the DLGPROC, shows the dialog if wanted and sends WM_INITDIALOG last. A
// shared DialogState per dialog lives in one table from just after the window's creation until
// WM_NCDESTROY. EndDialog only marks that record; for a modal dialog DialogBoxParam destroys the
// window once its loop has returned. The class has to be registered before the first dialog is
// made.
constexpr const char* DIALOG_CLASS = "#32770";

std::unordered_map<HWND, std::shared_ptr<DialogState>>& records() {
    static std::unordered_map<HWND, std::shared_ptr<DialogState>> table;
    return table;
}

// Dialog units to pixels, rounding to the nearest pixel: 4 units per column, 8 per row.
int units_to_x(int units) {
    int scaled = units * CELL_WIDTH;
    // Halves round away from zero on both sides: 6 gives (6 + 2) / 4 = 2 and -6 gives -2. Without
    // the mirrored branch, -6 would give (-6 + 2) / 4 = -1.
    return scaled >= 0 ? (scaled + 2) / 4 : -((-scaled + 2) / 4);
}

int units_to_y(int units) {
    // Multiplying first keeps parts of a row: 4 units are half of CELL_HEIGHT, while 4 / 8 taken
    // first would be 0.
    return units * CELL_HEIGHT / 8;
}

// The template gives the client area; the frame, when the style has one, lies around it.
RECT dialog_rect(const DialogTemplate& dialogTemplate, HWND owner) {
    // Coordinates count from the screen origin unless there is an owner and DS_ABSALIGN is not
    // set; then they count from the owner's client area.
    POINT origin{0, 0};
    if (owner != 0 && !(dialogTemplate.style & DS_ABSALIGN)) {
        RECT client = client_screen_rect(owner);
        origin = {client.left, client.top};
    }
    RECT rect{origin.x + units_to_x(dialogTemplate.x), origin.y + units_to_y(dialogTemplate.y), 0,
              0};
    rect.right = rect.left + units_to_x(dialogTemplate.cx);
    rect.bottom = rect.top + units_to_y(dialogTemplate.cy);
    if (has_frame_style(dialogTemplate.style)) {
        // The rectangle grows by one cell on each side, so the window is two cells wider and
        // higher than the template says and its client area keeps the template's place and size.
        rect.left -= CELL_WIDTH;
        rect.right += CELL_WIDTH;
        rect.top -= CELL_HEIGHT;
        rect.bottom += CELL_HEIGHT;
    }
    return rect;
}

bool create_item(HWND dialog, const DialogItemTemplate& item, HINSTANCE instance) {
    HWND control =
        CreateWindow(item.className, item.text != nullptr ? item.text : "", item.style | WS_CHILD,
                     units_to_x(item.x), units_to_y(item.y), units_to_x(item.cx),
                     units_to_y(item.cy), dialog, static_cast<HMENU>(item.id), instance, nullptr);
    return control != 0;
}

// Looks only at the control's own style bits. IsWindowVisible would also ask the dialog, which may
// still be hidden when create_dialog looks for the first tab stop, and no control would qualify.
bool usable(HWND control) {
    Window* window = find_window(control);
    return window != nullptr && !window->destroying && (window->style & WS_VISIBLE) &&
           !(window->style & WS_DISABLED);
}

LRESULT default_dialog_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_CLOSE:
            // Closing becomes a Cancel command, so the dialog procedure decides what happens;
            // DefWindowProc would destroy the window at once.
            PostMessage(hwnd, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(hwnd, IDCANCEL), 0));
            return 0;
        case WM_SETFOCUS:
            // A dialog that gets the focus itself hands it to a control; without a tab stop it
            // keeps it.
            if (HWND first = first_tab_stop(hwnd)) {
                focus_dialog_control(first);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// The dialog procedure sees every message from WM_INITDIALOG on (it is installed just before).
LRESULT dialog_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto procedure = reinterpret_cast<DLGPROC>(GetWindowLong(hwnd, DWL_DLGPROC));
    LRESULT result = 0;
    bool handled = false;
    if (procedure != nullptr) {
        BOOL answer = procedure(hwnd, message, wParam, lParam);
        if (message == WM_INITDIALOG) {
            return answer;  // whether the dialog manager is to set the focus
        }
        // The DLGPROC's return value only says whether it handled the message; the result for the
        // sender is what it stored in DWL_MSGRESULT. WM_INITDIALOG above is the exception and
        // returns its answer directly.
        handled = answer != FALSE;
        result = GetWindowLong(hwnd, DWL_MSGRESULT);
    }
    // The procedure may have destroyed the dialog, in which case there is nothing left for default
    // handling.
    if (!handled && IsWindow(hwnd)) {
        result = default_dialog_proc(hwnd, message, wParam, lParam);
    }
    // Done whether or not the procedure claimed the message, so its answer cannot keep the record
    // of a dead window in the table.
    if (message == WM_NCDESTROY) {
        records().erase(hwnd);
    }
    return result;
}

HWND make_dialog_window(const DialogTemplate& dialogTemplate, HINSTANCE instance, HWND owner) {
    RECT rect = dialog_rect(dialogTemplate, owner);
    const char* caption = dialogTemplate.caption != nullptr ? dialogTemplate.caption : "";
    HWND hwnd =
        CreateWindow(DIALOG_CLASS, caption, dialogTemplate.style & ~WS_VISIBLE, rect.left, rect.top,
                     rect.right - rect.left, rect.bottom - rect.top, owner, 0, instance, nullptr);
    if (hwnd != 0) {
        records()[hwnd] = std::make_shared<DialogState>();
    }
    return hwnd;
}

}  // namespace

void register_dialog_class() {
    WNDCLASS info{};
    info.lpfnWndProc = dialog_window_proc;
    // Reserves room in each window for the DWL_DLGPROC and DWL_MSGRESULT values that
    // dialog_window_proc reads.
    info.cbWndExtra = DLGWINDOWEXTRA;
    info.lpszClassName = DIALOG_CLASS;
    register_builtin_class(info, nullptr);
}

std::shared_ptr<DialogState> dialog_state(HWND hwnd) {
    // Looks up with find, since operator[] would add an empty record and make is_dialog true for
    // any window asked about.
    auto found = records().find(hwnd);
    return found == records().end() ? nullptr : found->second;
}

bool is_dialog(HWND hwnd) {
    return records().contains(hwnd);
}

HWND top_level_window(HWND hwnd) {
    Window* window = find_window(hwnd);
    // A WS_CHILD window that has no parent counts as its own top level.
    while (window != nullptr && (window->style & WS_CHILD) && window->parent != 0) {
        window = find_window(window->parent);
    }
    return window == nullptr ? 0 : window->hwnd;
}

HWND first_tab_stop(HWND dialog) {
    Window* window = find_window(dialog);
    if (window == nullptr) {
        return 0;
    }
    for (HWND child : window->children) {
        if ((live_window(child).style & WS_TABSTOP) && usable(child)) {
            return child;
        }
    }
    return 0;
}

void focus_dialog_control(HWND control) {
    SetFocus(control);
    // Read back because the control may have passed the focus on to a part of itself, such as a
    // combo box to its edit field.
    HWND focus = GetFocus();
    // The check is needed because message numbers overlap between classes: EM_SETSEL is WM_USER +
    // 1, which a button takes as BM_SETCHECK and a list box as LB_ADDSTRING. The range 0 to 0xFFFF
    // selects the whole text.
    if (focus != 0 && (SendMessage(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)) {
        SendMessage(focus, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    }
}

HWND create_dialog(const DialogTemplate& dialogTemplate, HINSTANCE instance, HWND owner,
                   DLGPROC procedure, LPARAM param, bool show) {
    HWND hwnd = make_dialog_window(dialogTemplate, instance, owner);
    if (hwnd == 0) {
        return 0;
    }
    for (const DialogItemTemplate& item : dialogTemplate.items) {
        // Creating a control runs window procedures that may destroy the dialog, hence the check
        // before each item. One failed control gives up the whole dialog.
        if (!IsWindow(hwnd) || !create_item(hwnd, item, instance)) {
            DestroyWindow(hwnd);
            return 0;
        }
    }
    // Installed only after the controls exist, so the procedure does not see the messages of their
    // creation.
    SetWindowLong(hwnd, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(procedure));
    if (show || (dialogTemplate.style & WS_VISIBLE)) {
        ShowWindow(hwnd, SW_SHOW);
    }
    HWND first = first_tab_stop(hwnd);
    if (!IsWindow(hwnd)) {
        return 0;
    }
    LRESULT wantsFocus = SendMessage(hwnd, WM_INITDIALOG, first, param);
    if (!IsWindow(hwnd)) {
        return 0;
    }
    // A procedure that returns FALSE has set the focus itself. The control is checked again
    // because WM_INITDIALOG may have destroyed it.
    if (wantsFocus && IsWindow(first) && IsChild(hwnd, first)) {
        focus_dialog_control(first);
    }
    return hwnd;
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                   LPARAM param) {
    const DialogTemplate* dialogTemplate =
        zirt::platform::find_dialog_template(instance, templateName);
    // Checked before the scope is made, so a missing template leaves the owner enabled.
    if (dialogTemplate == nullptr) {
        return -1;
    }
    // The whole top-level window is disabled, since disabling only the control passed in would
    // leave the rest of it usable.
    HWND topLevel = top_level_window(owner);
    // Made before the dialog, so that it notes the focus and active window as they were before the
    // dialog took them.
    ModalScope scope(topLevel, false);
    HWND dialog = create_dialog(*dialogTemplate, instance, topLevel, procedure, param, true);
    if (dialog == 0) {
        return -1;
    }
    // -1 also comes back when the dialog goes away without EndDialog, so a procedure that ends
    // with -1 cannot be told apart from a failure.
    int result = run_modal_loop(dialog, -1);
    scope.close(dialog);
    return result;
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure) {
    return DialogBoxParam(instance, templateName, owner, procedure, 0);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                       LPARAM param) {
    const DialogTemplate* dialogTemplate =
        zirt::platform::find_dialog_template(instance, templateName);
    if (dialogTemplate == nullptr) {
        return 0;
    }
    // Modeless: it appears only if the template has WS_VISIBLE, nothing is disabled, and the
    // caller's message loop has to pass messages to IsDialogMessage for the dialog keys to work.
    return create_dialog(*dialogTemplate, instance, top_level_window(owner), procedure, param,
                         false);
}

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure) {
    return CreateDialogParam(instance, templateName, owner, procedure, 0);
}

// Destroys nothing, so the procedure may go on using the window after the call. A second call
// replaces the result; a window without a record gives FALSE.
BOOL EndDialog(HWND dialog, int result) {
    std::shared_ptr<DialogState> state = dialog_state(dialog);
    if (state == nullptr) {
        return FALSE;
    }
    state->ended = true;
    state->result = result;
    return TRUE;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    if (HWND control = GetDlgItem(dialog, id)) {
        SetWindowText(control, text);
    }
}

void CheckDlgButton(HWND dialog, int id, UINT check) {
    SendDlgItemMessage(dialog, id, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

void CheckRadioButton(HWND dialog, int first, int last, int check) {
    // Relies on the group having consecutive ids: first 10, last 12 and check 11 send 0, 1, 0. A
    // check outside the range clears them all.
    for (int id = first; id <= last; ++id) {
        CheckDlgButton(dialog, id, id == check ? 1 : 0);
    }
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    if (buffer != nullptr && size > 0) {
        // Emptied first, so a missing control leaves an empty string and not the buffer's old
        // content.
        buffer[0] = '\0';
    }
    HWND control = GetDlgItem(dialog, id);
    return control == 0 ? 0 : GetWindowText(control, buffer, size);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

// The window is not needed, as the units are the same for every dialog: 4 across and 8 down make
// one cell.
void MapDialogRect(HWND, RECT* rect) {
    if (rect == nullptr) {
        return;
    }
    rect->left = units_to_x(rect->left);
    rect->right = units_to_x(rect->right);
    rect->top = units_to_y(rect->top);
    rect->bottom = units_to_y(rect->bottom);
}
