// The COMBOBOX control, drop-down kinds (see controls.h). Three windows take part: the combo box,
// its edit field (a child, subclassed so that the combo box sees its keys first), and while the
// list is dropped, the list: a child of the combo box's parent made last, so that it lies over the
// windows below the field. The state lives behind the combo box's extra slot 0; every handler looks
// it up again after anything that can run a window procedure, since a notification may destroy the
// combo box.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/list_view.h"
#include "platform/user/looks.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

constexpr int STATE_SLOT = 0;
constexpr int EDIT_ID = 1001;
constexpr int LIST_ID = 1000;
constexpr const char* LIST_CLASS = "ComboLBox";

// combo_proc creates this at WM_NCCREATE and deletes it at WM_NCDESTROY. `list` also serves as the
// dropped flag: it is 0 while the list is closed.
struct ComboBox {
    ListEntries entries;
    HWND edit = 0;
    HWND list = 0;
    int hot = -1;           // the entry under the pointer while the list is dropped
    int droppedHeight = 0;  // pixels: the field and the list together
    // Raised while the program's own text goes into the field, so that on_command does not report
    // the resulting EN_CHANGE as an edit by the person.
    bool settingText = false;
};

// The procedure the edit fields had before subclassing, shared by all combo boxes; edit_part_proc
// passes on to it whatever it does not take.
WNDPROC editProcedure = nullptr;

// Null once WM_NCDESTROY has cleared the slot. Handlers use that as the test for whether the combo
// box survived a call.
ComboBox* combo_of(HWND hwnd) {
    return reinterpret_cast<ComboBox*>(GetWindowLong(hwnd, STATE_SLOT));
}

// The list window's slot 0 names its combo box.
HWND owner_combo(HWND list) {
    return static_cast<HWND>(GetWindowLong(list, STATE_SLOT));
}

// Runs the parent's code, which may destroy the combo box: a ComboBox pointer or reference
// obtained earlier must not be used after this.
void notify(HWND hwnd, WORD code) {
    SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                MAKELPARAM(hwnd, code));
}

int list_rows(const ComboBox& combo) {
    int room = combo.droppedHeight / CELL_HEIGHT - 3;  // the field's row and the list's frame
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs its bounds in order.
    // With a dropped height of ten cells there is room for 7 rows: 4 entries give 4, 20 give 7,
    // and an empty list still gets 1.
    return std::clamp(combo.entries.count(), 1, std::max(room, 1));
}

// The field shows the entry, all of it selected; not a change the person made.
void show_entry(HWND hwnd, ComboBox& combo, int index) {
    // An invalid index, such as -1, clears the selection and empties the field.
    combo.entries.selection = combo.entries.valid(index) ? index : -1;
    std::string text = combo.entries.selection >= 0
                           ? combo.entries.items[static_cast<size_t>(combo.entries.selection)]
                           : std::string();
    // Copied out because setting the text can run code that frees `combo`; the final EM_SETSEL
    // still needs the handle.
    HWND edit = combo.edit;
    combo.settingText = true;
    SetWindowText(edit, text.c_str());
    if (ComboBox* alive = combo_of(hwnd)) {
        alive->settingText = false;
        // A dropped list follows along: the highlight moves to the entry and the list scrolls to
        // it, or to the top when nothing is selected.
        if (alive->list != 0) {
            alive->hot = alive->entries.selection;
            alive->entries.scroll_to(std::max(alive->entries.selection, 0), list_rows(*alive));
            invalidate_window(alive->list);
        }
    }
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

void close_list(HWND hwnd) {
    ComboBox* combo = combo_of(hwnd);
    if (combo == nullptr || combo->list == 0) {
        return;
    }
    HWND list = combo->list;
    // Cleared before the capture is released and the window destroyed. Messages sent to the list
    // during those calls then fall through to DefWindowProc in list_proc, and a nested close_list
    // returns at once.
    combo->list = 0;
    combo->hot = -1;
    // Another window may have taken the capture in the meantime, and it must keep it.
    if (GetCapture() == list) {
        ReleaseCapture();
    }
    DestroyWindow(list);
}

void open_list(HWND hwnd) {
    ComboBox* combo = combo_of(hwnd);
    Window* window = find_window(hwnd);
    // The list becomes a sibling of the combo box, so without a parent there is nowhere to put it.
    // A list that is already open is left as it is.
    if (combo == nullptr || combo->list != 0 || window == nullptr || window->parent == 0) {
        return;
    }
    RECT rect = window->rect;
    int rows = list_rows(*combo);
    // The entry the field names, if any, is where the list starts.
    std::string text(static_cast<size_t>(GetWindowTextLength(combo->edit)) + 1, '\0');
    GetWindowText(combo->edit, text.data(), static_cast<int>(text.size()));
    // Reading the field's text goes through its window procedure, so the state is looked up again.
    combo = combo_of(hwnd);
    if (combo == nullptr) {
        return;
    }
    int named = combo->entries.find_exact(-1, text.c_str());
    // Text that matches no entry leaves the earlier selection in place. A match moves the
    // selection without a CBN_SELCHANGE.
    if (named >= 0) {
        combo->entries.selection = named;
    }
    combo->hot = combo->entries.selection;
    combo->entries.scroll_to(std::max(combo->hot, 0), rows);
    // Placed directly under the field and equally wide. The two added rows are the frame: 7
    // entries take nine cells, which with the field's row make up a dropped height of ten.
    HWND list =
        CreateWindow(LIST_CLASS, "", WS_CHILD | WS_BORDER | WS_VSCROLL, rect.left, rect.bottom,
                     rect.right - rect.left, (rows + 2) * CELL_HEIGHT, window->parent,
                     static_cast<HMENU>(LIST_ID), window->instance, nullptr);
    combo = combo_of(hwnd);
    // If the combo box vanished while the list was being created, nothing would own or close the
    // new window, so it is destroyed here.
    if (list == 0 || combo == nullptr) {
        DestroyWindow(list);
        return;
    }
    // Both links, list to combo box and back, must stand before the list is shown or captures the
    // mouse, because list_proc ignores messages until they agree.
    SetWindowLong(list, STATE_SLOT, hwnd);
    combo->list = list;
    // Shown without being activated, so the focus stays in the field; losing it there would close
    // the list again through EN_KILLFOCUS.
    ShowWindow(list, SW_SHOWNA);
    // With the capture, presses elsewhere reach list_proc too, which is how it learns that it
    // should close.
    SetCapture(list);
}

void toggle_list(HWND hwnd) {
    ComboBox* combo = combo_of(hwnd);
    if (combo != nullptr && combo->list != 0) {
        close_list(hwnd);
    } else {
        open_list(hwnd);
    }
}

// The person chose an entry: by a click, which closes the list before the parent hears of it,
// or by an arrow key, which leaves the list as it is.
enum class Chosen { ByClick, ByKey };

void choose(HWND hwnd, int index, Chosen how) {
    ComboBox* combo = combo_of(hwnd);
    // An arrow key that leads to the current entry does nothing. A click on the current entry
    // still goes on, since it has to close the list, and it notifies the parent as well.
    if (combo == nullptr || !combo->entries.valid(index) ||
        (index == combo->entries.selection && how == Chosen::ByKey)) {
        return;
    }
    if (how == Chosen::ByClick) {
        close_list(hwnd);
    }
    if (ComboBox* alive = combo_of(hwnd)) {
        // The selection and the field are up to date before the parent hears of the change, so
        // CB_GETCURSEL in its handler returns the new entry.
        show_entry(hwnd, *alive, index);
        notify(hwnd, CBN_SELCHANGE);
    }
}

// Keys of the edit field that belong to the combo box; true when taken.
bool combo_key(HWND hwnd, UINT message, WPARAM key, LPARAM lParam) {
    ComboBox* combo = combo_of(hwnd);
    if (combo == nullptr) {
        return false;
    }
    bool alt = (lParam & KF_ALTDOWN_BIT) != 0;
    bool dropped = combo->list != 0;
    // Alt with Up or Down, or F4 alone, opens and closes the list. Plain arrows arrive as
    // WM_KEYDOWN and move the selection further down.
    if ((message == WM_SYSKEYDOWN && alt && (key == VK_DOWN || key == VK_UP)) ||
        (message == WM_KEYDOWN && key == VK_F4)) {
        toggle_list(hwnd);
        return true;
    }
    if (message != WM_KEYDOWN) {
        return false;
    }
    if (key == VK_UP || key == VK_DOWN) {
        choose(hwnd, list_key_target(combo->entries, combo->entries.selection, key, 1),
               Chosen::ByKey);
        // Taken even when the selection did not move, so the field does not act on the arrow
        // itself.
        return true;
    }
    // With the list closed these keys are not taken and go on to the field. The pair must match
    // the one in keeps_key, which stops the dialog from using them first.
    if (dropped && (key == VK_RETURN || key == VK_ESCAPE)) {
        close_list(hwnd);
        return true;
    }
    return false;
}

// While the list is dropped the field wants Enter and Escape, which close the list instead of
// reaching the dialog; lParam is the key message the dialog manager asks about.
bool keeps_key(HWND hwnd, LPARAM lParam) {
    ComboBox* combo = combo_of(hwnd);
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    return combo != nullptr && combo->list != 0 && msg != nullptr && msg->message == WM_KEYDOWN &&
           (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
}

LRESULT edit_part_proc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = GetParent(edit);
    switch (message) {
        case WM_GETDLGCODE: {
            // The field's own answer is kept, and DLGC_WANTALLKEYS is added just for the key in
            // question, so Tab still reaches the dialog while the list is down.
            LRESULT code = CallWindowProc(editProcedure, edit, message, wParam, lParam);
            return keeps_key(hwnd, lParam) ? code | DLGC_WANTALLKEYS : code;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (combo_key(hwnd, message, wParam, lParam)) {
                return 0;
            }
            break;
        default:
            break;
    }
    return CallWindowProc(editProcedure, edit, message, wParam, lParam);
}

LRESULT on_create(HWND hwnd, const CREATESTRUCT& create) {
    ComboBox* combo = combo_of(hwnd);
    // The height given at creation covers field and list together. It is remembered for list_rows,
    // and the window itself then shrinks to a single row.
    combo->droppedHeight = create.cy;
    SetWindowPos(hwnd, 0, 0, 0, create.cx, CELL_HEIGHT, SWP_NOMOVE | SWP_NOZORDER);
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    HWND edit =
        CreateWindow("EDIT", "", editStyle, 0, 0, std::max(create.cx - CELL_WIDTH, 0), CELL_HEIGHT,
                     hwnd, static_cast<HMENU>(EDIT_ID), create.hInstance, nullptr);
    combo = combo_of(hwnd);
    if (edit == 0 || combo == nullptr) {
        // Makes the creation of the combo box fail, since it cannot work without its field.
        return -1;
    }
    combo->edit = edit;
    // The drop-down kind is a number in the low two bits, so the whole value is compared:
    // CBS_DROPDOWN (2) shares a bit with CBS_DROPDOWNLIST (3). A read-only field refuses typing,
    // while arrows and clicks still choose entries.
    if ((static_cast<DWORD>(create.style) & 0x3) == CBS_DROPDOWNLIST) {
        SendMessage(edit, EM_SETREADONLY, TRUE, 0);
    }
    // Has to be read before the next line replaces it, or edit_part_proc would end up calling
    // itself.
    editProcedure = reinterpret_cast<WNDPROC>(GetWindowLong(edit, GWL_WNDPROC));
    SetWindowLong(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(edit_part_proc));
    return 0;
}

LRESULT on_command(HWND hwnd, const ComboBox& combo, LPARAM lParam) {
    // Only the field's notifications count; the low word of lParam names the sender and the high
    // word holds the code.
    if (static_cast<HWND>(LOWORD(lParam)) != combo.edit) {
        return 0;
    }
    WORD code = HIWORD(lParam);
    if (code == EN_CHANGE && !combo.settingText) {
        notify(hwnd, CBN_EDITCHANGE);
    } else if (code == EN_KILLFOCUS) {
        close_list(hwnd);
    }
    return 0;
}

// The buffer's size is not passed, so the caller must provide one byte more than CB_GETLBTEXTLEN
// returns: "Red" writes four bytes and returns 3.
LRESULT copy_entry(const ComboBox& combo, WPARAM index, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!combo.entries.valid(index) || out == nullptr) {
        return CB_ERR;
    }
    const std::string& text = combo.entries.items[index];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

LRESULT list_message(HWND hwnd, ComboBox& combo, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case CB_ADDSTRING: {
            auto* text = reinterpret_cast<const char*>(lParam);
            combo.entries.items.emplace_back(text != nullptr ? text : "");
            // The index of the new entry, as entries are appended at the end: the first one gives
            // 0.
            return combo.entries.count() - 1;
        }
        case CB_GETCOUNT:
            return combo.entries.count();
        case CB_GETCURSEL:
            return combo.entries.selection >= 0 ? combo.entries.selection : CB_ERR;
        case CB_SETCURSEL: {
            // The sign matters: 0xFFFF becomes -1, which clears the selection and the field and
            // returns CB_ERR. No CBN_SELCHANGE is sent for a selection the program makes.
            int index = static_cast<std::int16_t>(wParam);
            show_entry(hwnd, combo, index);
            return combo.entries.valid(index) ? index : CB_ERR;
        }
        case CB_GETLBTEXT:
            return copy_entry(combo, wParam, lParam);
        case CB_GETLBTEXTLEN:
            return combo.entries.valid(wParam)
                       ? static_cast<LRESULT>(combo.entries.items[wParam].size())
                       : CB_ERR;
        case CB_FINDSTRINGEXACT: {
            auto* text = reinterpret_cast<const char*>(lParam);
            int found = combo.entries.find_exact(static_cast<std::int16_t>(wParam),
                                                 text != nullptr ? text : "");
            return found >= 0 ? found : CB_ERR;
        }
        case CB_RESETCONTENT:
            // Closed while the entries still exist; the state is then looked up again before they
            // are replaced. The field keeps its text.
            close_list(hwnd);
            if (ComboBox* alive = combo_of(hwnd)) {
                alive->entries = ListEntries{};
            }
            return CB_OKAY;
        default:
            return 0;
    }
}

LRESULT field_message(HWND hwnd, ComboBox& combo, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case CB_GETEDITSEL:
            return SendMessage(combo.edit, EM_GETSEL, 0, 0);
        case CB_SETEDITSEL:
            // The edit field takes the range in the same form, start in the low word and end in
            // the high word, so lParam goes through unchanged.
            SendMessage(combo.edit, EM_SETSEL, 0, lParam);
            return TRUE;
        case CB_LIMITTEXT:
            SendMessage(combo.edit, EM_LIMITTEXT, wParam, 0);
            return TRUE;
        case CB_SHOWDROPDOWN:
            wParam ? open_list(hwnd) : close_list(hwnd);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return combo.list != 0 ? TRUE : FALSE;
        case WM_SETTEXT: {
            // Changes the field's text without a CBN_EDITCHANGE and without touching the
            // selection; open_list matches the two up when the list next drops.
            combo.settingText = true;
            LRESULT result = SendMessage(combo.edit, message, wParam, lParam);
            if (ComboBox* alive = combo_of(hwnd)) {
                alive->settingText = false;
            }
            return result;
        }
        default:  // WM_GETTEXT, WM_GETTEXTLENGTH
            return SendMessage(combo.edit, message, wParam, lParam);
    }
}

LRESULT combo_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // Made this early because on_create, run by the later WM_CREATE, relies on finding it.
        SetWindowLong(hwnd, STATE_SLOT, reinterpret_cast<LONG_PTR>(new ComboBox));
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    ComboBox* combo = combo_of(hwnd);
    if (combo == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case WM_CREATE:
            return on_create(hwnd, *reinterpret_cast<const CREATESTRUCT*>(lParam));
        case WM_DESTROY:
            // The list is a child of the combo box's parent, so it would not disappear together
            // with the combo box.
            close_list(hwnd);
            return 0;
        case WM_NCDESTROY:
            // Cleared before the delete, so that combo_of returns null from here on instead of a
            // dangling pointer.
            SetWindowLong(hwnd, STATE_SLOT, 0);
            delete combo;
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_SIZE:
            // One cell at the right stays free for the arrow that paint_combo draws; the max keeps
            // a very narrow combo box from giving a negative width.
            SetWindowPos(combo->edit, 0, 0, 0, std::max(LOWORD(lParam) - CELL_WIDTH, 0),
                         CELL_HEIGHT, SWP_NOMOVE | SWP_NOZORDER);
            return 0;
        case WM_SETFOCUS:
            SetFocus(combo->edit);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
            SetFocus(combo->edit);
            // Reached only while the list is closed or has lost the capture: otherwise the press
            // goes to the list, which closes itself.
            toggle_list(hwnd);

            return 0;
        case WM_COMMAND:
            return on_command(hwnd, *combo, lParam);
        case CB_ADDSTRING:
        case CB_GETCOUNT:
        case CB_GETCURSEL:
        case CB_SETCURSEL:
        case CB_GETLBTEXT:
        case CB_GETLBTEXTLEN:
        case CB_FINDSTRINGEXACT:
        case CB_RESETCONTENT:
            return list_message(hwnd, *combo, message, wParam, lParam);
        case CB_GETEDITSEL:
        case CB_SETEDITSEL:
        case CB_LIMITTEXT:
        case CB_SHOWDROPDOWN:
        case CB_GETDROPPEDSTATE:
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            return field_message(hwnd, *combo, message, wParam, lParam);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// The arrow that opens the list, at the right end of the field.
void paint_combo(HWND hwnd, display::Canvas& canvas) {
    display::CellRect cells = client_cells(hwnd);
    display::Style style = is_effectively_enabled(hwnd) ? looks::TEXT : looks::DISABLED;
    // The last column, which the field leaves uncovered: at a width of 12 cells the field takes 0
    // to 11 less one, and the arrow sits in column 11.
    canvas.put(cells.right - cells.left - 1, 0, U'▼', style);
}

// The dropped list holds the mouse: a press outside it closes it, a release on an entry chooses.
LRESULT list_proc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = owner_combo(list);

    ComboBox* combo = combo_of(hwnd);
    // True while the list is being created or torn down, when the two windows do not refer to each
    // other.
    if (combo == nullptr || combo->list != list) {
        return DefWindowProc(list, message, wParam, lParam);
    }
    RECT client{};
    GetClientRect(list, &client);
    // Captured positions can lie above or left of the list; the signed cast reads 0xFFFF as -1, so
    // they count as outside.
    auto x = static_cast<std::int16_t>(LOWORD(lParam));
    auto y = static_cast<std::int16_t>(HIWORD(lParam));
    bool inside = x >= 0 && y >= 0 && x < client.right && y < client.bottom;
    int entry = inside ? combo->entries.entry_at(y / CELL_HEIGHT) : -1;
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!inside) {
                close_list(hwnd);
                return 0;
            }
            [[fallthrough]];
        case WM_MOUSEMOVE:
            // Pressing or moving only shifts the highlight. The selection changes on release, so
            // the person can drag to another entry first.
            if (entry >= 0 && entry != combo->hot) {
                combo->hot = entry;
                invalidate_window(list);
            }
            return 0;
        case WM_LBUTTONUP:
            // A release that is not on an entry leaves the list open. That includes the release of
            // the press that opened it, which arrives here because of the capture.
            if (entry >= 0) {
                choose(hwnd, entry, Chosen::ByClick);
            }
            return 0;
        default:
            return DefWindowProc(list, message, wParam, lParam);
    }
}

void paint_dropped_list(HWND list, display::Canvas& canvas) {
    ComboBox* combo = combo_of(owner_combo(list));
    if (combo == nullptr) {
        return;
    }
    display::CellRect cells = client_cells(list);
    int rows = cells.bottom - cells.top;
    // Highlights the entry under the pointer, which may differ from the selection until a choice
    // is made.
    paint_list(canvas, combo->entries, cells.right - cells.left, rows, combo->hot);
    set_scroll_state(list, {combo->entries.top, rows, combo->entries.count()});
}

}  // namespace

void register_combo_box_class() {
    WNDCLASS info{};
    info.lpfnWndProc = combo_proc;
    info.cbWndExtra = 4;
    info.lpszClassName = "COMBOBOX";
    register_builtin_class(info, paint_combo);

    // The window open_list creates. It has an extra slot of its own, in which owner_combo finds
    // the combo box.
    WNDCLASS list{};
    list.lpfnWndProc = list_proc;
    list.cbWndExtra = 4;
    list.lpszClassName = LIST_CLASS;
    register_builtin_class(list, paint_dropped_list);
}

}  // namespace zirt::platform::user
