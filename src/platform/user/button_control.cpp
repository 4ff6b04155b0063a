// The BUTTON control: push and default push buttons, check boxes and radio buttons. A click, or
// Space while it has the focus, sends BN_CLICKED to the parent; the automatic check boxes and radio
// buttons first change their check.
#include <algorithm>
#include <vector>

#include "platform/display/cell_grid.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/label_text.h"
#include "platform/user/looks.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// Extra slot 0: pressed state (held by the mouse or by Space); slot 4: the check.
constexpr int PRESSED = 0;
constexpr int CHECKED = 4;

// The kind is the low four bits of the style. The class is not checked here, so the value means a
// button kind only for a BUTTON window.
DWORD kind_of(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & 0xF;
}

// Declared ahead of its body because is_push_button recognises a BUTTON by comparing its class's
// procedure with this one.
LRESULT button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Goes by the style alone. Which button shows the mark at the moment is a separate question,
// answered by shows_default.
bool is_default(HWND hwnd) {
    return kind_of(hwnd) == BS_DEFPUSHBUTTON;
}

bool is_check_box(HWND hwnd) {
    DWORD kind = kind_of(hwnd);
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX;
}

bool is_radio_button(HWND hwnd) {
    DWORD kind = kind_of(hwnd);
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// A BUTTON of the push kinds (the style's low bits mean other things to other classes).
bool is_push_button(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr || window->windowClass == nullptr ||
        window->windowClass->info.lpfnWndProc != button_proc) {
        return false;
    }
    DWORD kind = kind_of(hwnd);
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

// Enter presses the focused push button, else the default one: the mark follows that button.
bool shows_default(HWND hwnd) {
    // With OK as the default and the focus on Cancel, Cancel shows the mark and OK does not. With
    // the focus on an edit field, or on a push button under another parent, the style decides and
    // OK has it again.
    HWND focus = GetFocus();
    if (focus != 0 && GetParent(focus) == GetParent(hwnd) && is_push_button(focus)) {
        return focus == hwnd;
    }
    return is_default(hwnd);
}

// A push button taking or losing the focus moves the mark: its siblings are drawn again.
void invalidate_push_buttons(HWND hwnd) {
    // Without a parent, or for a check box or radio button, no mark can move, so redrawing the
    // window itself is enough.
    Window* parent = find_window(GetParent(hwnd));
    if (parent == nullptr || !is_push_button(hwnd)) {
        invalidate_window(hwnd);
        return;
    }
    for (HWND sibling : parent->children) {
        if (is_push_button(sibling)) {
            invalidate_window(sibling);
        }
    }
}

// Stores exactly 0 or 1, which BM_GETCHECK returns as it is, and redraws only on a real change.
void set_check(HWND hwnd, bool checked) {
    if ((GetWindowLong(hwnd, CHECKED) != 0) != checked) {
        SetWindowLong(hwnd, CHECKED, checked ? 1 : 0);
        invalidate_window(hwnd);
    }
}

bool has_group_style(HWND hwnd) {
    return (GetWindowLong(hwnd, GWL_STYLE) & WS_GROUP) != 0;
}

// Checks the automatic radio button and clears the others of its group, which runs in the
// parent's order of creation (a dialog's template order).
void check_in_group(HWND hwnd) {
    Window* parent = find_window(GetParent(hwnd));
    std::vector<HWND> siblings = parent != nullptr ? parent->children : std::vector<HWND>{};
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    auto first = at;
    // Walks back to the nearest button with WS_GROUP, or to the first child if there is none. If
    // hwnd is not among the children, first is the end and both loops do nothing.
    while (first != siblings.begin() && first != siblings.end() && !has_group_style(*first)) {
        --first;
    }
    for (auto sibling = first; sibling != siblings.end(); ++sibling) {
        // The group's own first member carries WS_GROUP too, so only a later one ends the group.
        // For A (group), B, C, D (group), a click on C starts at A, clears A and B, skips C and
        // stops at D.
        if (sibling != first && has_group_style(*sibling)) {
            break;
        }
        if (*sibling != hwnd && kind_of(*sibling) == BS_AUTORADIOBUTTON) {
            set_check(*sibling, false);
        }
    }
    set_check(hwnd, true);
}

void set_pressed(HWND hwnd, bool pressed) {
    if ((GetWindowLong(hwnd, PRESSED) != 0) != pressed) {
        SetWindowLong(hwnd, PRESSED, pressed ? 1 : 0);
        invalidate_window(hwnd);
    }
}

// The check changes before the parent is told, so a parent that asks for it while handling
// BN_CLICKED gets the new state. That handler may also destroy the button, so callers do nothing
// with hwnd after this.
void click(HWND hwnd) {
    if (kind_of(hwnd) == BS_AUTOCHECKBOX) {
        set_check(hwnd, GetWindowLong(hwnd, CHECKED) == 0);
    } else if (kind_of(hwnd) == BS_AUTORADIOBUTTON) {
        check_in_group(hwnd);
    }
    HWND parent = GetParent(hwnd);
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                MAKELPARAM(hwnd, BN_CLICKED));
}

bool pointer_inside(HWND hwnd, LPARAM lParam) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // Coordinates are signed: with the mouse captured, the pointer may be left of or above the
    // button, and 0xFFFF must read as -1, not 65535. The right and bottom edges are outside.
    auto x = static_cast<std::int16_t>(LOWORD(lParam));
    auto y = static_cast<std::int16_t>(HIWORD(lParam));
    return x >= 0 && y >= 0 && x < client.right && y < client.bottom;
}

// A press only sets the PRESSED slot; the click comes on release, and only if the slot is still
// set. Whatever clears it in between, such as losing the focus, cancels the click.
LRESULT button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE:
            if (is_check_box(hwnd)) {
                return DLGC_BUTTON;
            }
            if (is_radio_button(hwnd)) {
                return DLGC_BUTTON | DLGC_RADIOBUTTON;
            }
            return DLGC_BUTTON | (is_default(hwnd) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case BM_GETCHECK:
            return GetWindowLong(hwnd, CHECKED);
        case BM_SETCHECK:
            // Push buttons ignore the message. A radio button set this way leaves the others of
            // its group alone; only a click clears them.
            if (is_check_box(hwnd) || is_radio_button(hwnd)) {
                set_check(hwnd, wParam != 0);
            }
            return 0;
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click, and is treated as an
        // ordinary press so that it clicks too.
        case WM_LBUTTONDBLCLK:
            SetFocus(hwnd);
            // Capture brings the release here even when the pointer has left the button.
            SetCapture(hwnd);
            set_pressed(hwnd, true);
            return 0;
        case WM_LBUTTONUP: {
            // Read before the slot is cleared below, since the click depends on it.
            bool wasPressed = GetWindowLong(hwnd, PRESSED) != 0;
            ReleaseCapture();
            set_pressed(hwnd, false);
            if (wasPressed && pointer_inside(hwnd, lParam)) {
                click(hwnd);
            }
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) {
                set_pressed(hwnd, true);
            }
            return 0;
        case WM_KEYUP:
            // A Space pressed in another window and released here finds the slot clear and does
            // not click.
            if (wParam == VK_SPACE && GetWindowLong(hwnd, PRESSED) != 0) {
                set_pressed(hwnd, false);
                click(hwnd);
            }
            return 0;
        case WM_KILLFOCUS:
            set_pressed(hwnd, false);
            invalidate_push_buttons(hwnd);
            return 0;
        case WM_SETFOCUS:
            invalidate_push_buttons(hwnd);
            return 0;
        case BM_GETSTATE:
            return GetWindowLong(hwnd, PRESSED) != 0 ? 0x0004 : 0;
        case BM_SETSTATE:
            set_pressed(hwnd, wParam != 0);
            return 0;
        case BM_SETSTYLE:
            // Replaces the kind and keeps the other style bits, WS_GROUP among them.
            SetWindowLong(hwnd, GWL_STYLE,
                          (GetWindowLong(hwnd, GWL_STYLE) & ~0xFL) | (wParam & 0xF));
            invalidate_window(hwnd);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// "[x] Text" or "(*) Text" from the left, the mark in reverse video while focused or pressed.
void paint_check(HWND hwnd, display::Canvas& canvas, int width, int row, display::Style style) {
    bool radio = is_radio_button(hwnd);
    bool checked = GetWindowLong(hwnd, CHECKED) != 0;
    canvas.put(0, row, radio ? U'(' : U'[', style);
    canvas.put(1, row, checked ? (radio ? U'*' : U'x') : U' ', style);
    canvas.put(2, row, radio ? U')' : U']', style);
    // The mark takes columns 0 to 2 and column 3 is a gap, so a label needs at least five cells.
    if (width > 4) {
        display::Style plain = style;
        plain.attributes &= static_cast<std::uint8_t>(~display::ATTR_REVERSE);
        display::Canvas label = canvas.sub({4, row, width, row + 1});
        draw_label(label, width - 4, 1, live_window(hwnd).text, plain, Align::Left, true);
    }
    if (GetFocus() == hwnd) {
        report_caret(hwnd, canvas, 1, row);
    }
}

// "[ OK ]" centred; the default button shows as "[> OK <]", the focused one in reverse video.
void paint_button(HWND hwnd, display::Canvas& canvas) {
    Window* window = find_window(hwnd);
    display::CellRect cells = client_cells(hwnd);
    int width = cells.right - cells.left;
    int height = cells.bottom - cells.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    bool focused = GetFocus() == hwnd;
    bool pressed = GetWindowLong(hwnd, PRESSED) != 0;
    display::Style style = is_effectively_enabled(hwnd) ? looks::TEXT : looks::DISABLED;
    if (focused || pressed) {
        style.attributes |= display::ATTR_REVERSE;
    }
    // The middle row, or the upper of two: height 3 gives row 1, height 4 also row 1.
    int row = (height - 1) / 2;
    if ((is_check_box(hwnd) || is_radio_button(hwnd)) && width >= 3) {
        paint_check(hwnd, canvas, width, row, style);
        return;
    }
    bool def = shows_default(hwnd);
    canvas.put(0, row, U'[', style);
    canvas.put(width - 1, row, U']', style);
    // The brackets and arrows take four cells, so six is the least that leaves room for a
    // two-letter label: "[>OK<]". A narrower default button is drawn without arrows.
    if (def && width >= 6) {
        canvas.put(1, row, U'>', style);
        canvas.put(width - 2, row, U'<', style);
    }
    int margin = def && width >= 6 ? 2 : 1;
    display::Canvas label = canvas.sub({margin, row, width - margin, row + 1});
    // Filled first so that reverse video covers the whole space between the marks, not just the
    // label's letters.
    label.fill({0, 0, width - 2 * margin, 1}, U' ', style);
    draw_label(label, width - 2 * margin, 1, window->text, style, Align::Center, true);
    if (focused) {
        report_caret(hwnd, canvas, margin, row);
    }
}

}  // namespace

void register_button_class() {
    WNDCLASS info{};
    info.lpfnWndProc = button_proc;
    // Room for the two four-byte slots, PRESSED at 0 and CHECKED at 4.
    info.cbWndExtra = 8;
    info.lpszClassName = "BUTTON";
    // Painting is registered beside the procedure, which has no WM_PAINT case of its own.
    register_builtin_class(info, paint_button);
}

}  // namespace zirt::platform::user
