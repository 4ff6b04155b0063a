// The LISTBOX control: a single-selection list of texts. The state lives behind extra slot 0 from
// WM_NCCREATE to WM_NCDESTROY; a notification may destroy the control, so nothing touches the
// state after one is sent.
#include <algorithm>
#include <cstring>

#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/list_view.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

constexpr int STATE_SLOT = 0;
// Every wheel message moves the list by this many rows; only the sign of the delta is used.
constexpr int WHEEL_ROWS = 3;

ListEntries* entries_of(HWND hwnd) {
    return reinterpret_cast<ListEntries*>(GetWindowLong(hwnd, STATE_SLOT));
}

// At least 1 even when the control is too small for a row, so that the scrolling arithmetic always
// has a row to work with.
int visible_rows(HWND hwnd) {
    display::CellRect cells = client_cells(hwnd);
    return std::max(cells.bottom - cells.top, 1);
}

// SendMessage runs the parent's handler before it returns, and that handler may destroy the
// control. Callers therefore send this last, or check IsWindow before going on.
void notify(HWND hwnd, WORD code) {
    if (GetWindowLong(hwnd, GWL_STYLE) & LBS_NOTIFY) {
        SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                    MAKELPARAM(hwnd, code));
    }
}

// An index outside the list clears the selection and leaves the scroll position alone. No
// notification goes out from here, so LB_SETCURSEL stays silent towards the parent.
void select(HWND hwnd, ListEntries& entries, int index) {
    entries.selection = entries.valid(index) ? index : -1;
    if (entries.selection >= 0) {
        entries.scroll_to(entries.selection, visible_rows(hwnd));
    }
    invalidate_window(hwnd);
}

// A change the person made: selects and tells the parent.
void choose(HWND hwnd, ListEntries& entries, int index) {
    // A click below the last entry arrives as -1 and keeps the present selection; choosing the
    // selected entry again sends no second LBN_SELCHANGE.
    if (index == entries.selection || !entries.valid(index)) {
        return;
    }
    select(hwnd, entries, index);
    notify(hwnd, LBN_SELCHANGE);
}

// The buffer must have room for the text and its terminating NUL, one byte more than LB_GETTEXTLEN
// answers; the returned length leaves the NUL out.
LRESULT copy_entry(const ListEntries& entries, WPARAM index, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (!entries.valid(index) || out == nullptr) {
        return LB_ERR;
    }
    const std::string& text = entries.items[index];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

int row_under(LPARAM lParam) {
    auto y = static_cast<std::int16_t>(HIWORD(lParam));
    // Division rounds towards zero, so a y just above the client area would otherwise count as row
    // 0.
    return y < 0 ? -1 : y / CELL_HEIGHT;
}

LRESULT on_mouse(HWND hwnd, ListEntries& entries, UINT message, LPARAM lParam) {
    int index = entries.entry_at(row_under(lParam));
    if (message == WM_LBUTTONDOWN) {
        SetFocus(hwnd);
        // Handlers run by the focus change may destroy the control, so the state is fetched again
        // instead of using the reference passed in.
        if (ListEntries* alive = entries_of(hwnd)) {
            choose(hwnd, *alive, index);
        }
    } else if (message == WM_LBUTTONDBLCLK && index >= 0) {
        // The first click has normally selected the entry already, and then this does nothing. If
        // it does notify, the parent may destroy the control, hence the check before the second
        // notification.
        choose(hwnd, entries, index);
        if (IsWindow(hwnd)) {
            notify(hwnd, LBN_DBLCLK);
        }
    }
    return 0;
}

LRESULT content_message(HWND hwnd, ListEntries& entries, UINT message, WPARAM wParam,
                        LPARAM lParam) {
    switch (message) {
        case LB_ADDSTRING: {
            auto* text = reinterpret_cast<const char*>(lParam);
            // A null text becomes an empty entry. Entries go at the end, so the selection and the
            // first row shown keep their meaning.
            entries.items.emplace_back(text != nullptr ? text : "");
            invalidate_window(hwnd);
            return entries.count() - 1;
        }
        case LB_RESETCONTENT:
            entries = ListEntries{};
            invalidate_window(hwnd);
            return 0;
        case LB_SETCURSEL:
            // The value is read as signed 16 bits: 0xFFFF becomes -1, which clears the selection
            // and answers LB_ERR.
            select(hwnd, entries, static_cast<std::int16_t>(wParam));
            return entries.selection >= 0 ? entries.selection : LB_ERR;
        case LB_GETCURSEL:
            return entries.selection >= 0 ? entries.selection : LB_ERR;
        case LB_GETTEXT:
            return copy_entry(entries, wParam, lParam);
        case LB_GETTEXTLEN:
            return entries.valid(wParam) ? static_cast<LRESULT>(entries.items[wParam].size())
                                         : LB_ERR;
        case LB_GETCOUNT:
            return entries.count();
        default:
            return 0;
    }
}

LRESULT list_box_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLong(hwnd, STATE_SLOT, reinterpret_cast<LONG_PTR>(new ListEntries));
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    ListEntries* entries = entries_of(hwnd);
    if (entries == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case WM_NCDESTROY:
            // The slot is emptied before the delete, so a later message finds no state and takes
            // the default path.
            SetWindowLong(hwnd, STATE_SLOT, 0);
            delete entries;
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_GETDLGCODE:
            // Keeps the arrow keys of a dialog for the list; the dialog would otherwise use them
            // to move the focus.
            return DLGC_WANTARROWS;
        case WM_KEYDOWN: {
            int target = list_key_target(*entries, entries->selection, wParam, visible_rows(hwnd));
            // Both negative answers end here: -2 for a key that does not navigate and -1 for an
            // empty list.
            if (target >= 0) {
                choose(hwnd, *entries, target);
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return on_mouse(hwnd, *entries, message, lParam);
        case WM_MOUSEWHEEL:
            // Only the view moves; the selection stays and may scroll out of sight. With 10
            // entries, 4 visible rows and top at 5, a step down gives 8, which is clamped to 6 so
            // that the last page stays full.
            entries->top = std::clamp(
                entries->top + (static_cast<std::int16_t>(wParam) > 0 ? -WHEEL_ROWS : WHEEL_ROWS),
                0, std::max(entries->count() - visible_rows(hwnd), 0));
            invalidate_window(hwnd);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            invalidate_window(hwnd);
            return 0;
        case LB_ADDSTRING:
        case LB_RESETCONTENT:
        case LB_SETCURSEL:
        case LB_GETCURSEL:
        case LB_GETTEXT:
        case LB_GETTEXTLEN:
        case LB_GETCOUNT:
            return content_message(hwnd, *entries, message, wParam, lParam);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void paint_list_box(HWND hwnd, display::Canvas& canvas) {
    ListEntries* entries = entries_of(hwnd);
    if (entries == nullptr) {
        return;
    }
    display::CellRect cells = client_cells(hwnd);
    int rows = cells.bottom - cells.top;
    paint_list(canvas, *entries, cells.right - cells.left, rows, entries->selection);
    // After wheel scrolling the selection may lie outside the view, and the caret then waits at
    // the nearest edge: selection 2 with top 5 gives -3, so row 0. The inner max keeps the clamp's
    // upper bound from falling below its lower one when there are no rows.
    int caretRow = entries->selection >= 0 ? entries->selection - entries->top : 0;
    report_caret(hwnd, canvas, 0, std::clamp(caretRow, 0, std::max(rows - 1, 0)));
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL) {
        set_scroll_state(hwnd, {entries->top, rows, entries->count()});
    }
}

}  // namespace

void register_list_box_class() {
    WNDCLASS info{};
    // Without this style the second click would arrive as another WM_LBUTTONDOWN and LBN_DBLCLK
    // would not be sent.
    info.style = CS_DBLCLKS;
    info.lpfnWndProc = list_box_proc;
    info.cbWndExtra = 4;
    info.lpszClassName = "LISTBOX";
    register_builtin_class(info, paint_list_box);
}

}  // namespace zirt::platform::user
