// The BUTTON control, push and default push: a click, or Space while it has the focus, sends
// BN_CLICKED to the parent.
#include "platform/display/cell_grid.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/label_text.h"
#include "platform/user/looks.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// Extra slot 0: pressed state (held by the mouse or by Space).
constexpr int PRESSED = 0;

bool is_default(HWND hwnd) {
    return (GetWindowLong(hwnd, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
}

void set_pressed(HWND hwnd, bool pressed) {
    if ((GetWindowLong(hwnd, PRESSED) != 0) != pressed) {
        SetWindowLong(hwnd, PRESSED, pressed ? 1 : 0);
        invalidate_window(hwnd);
    }
}

void click(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                MAKELPARAM(hwnd, BN_CLICKED));
}

bool pointer_inside(HWND hwnd, LPARAM lParam) {
    RECT client{};
    GetClientRect(hwnd, &client);
    auto x = static_cast<std::int16_t>(LOWORD(lParam));
    auto y = static_cast<std::int16_t>(HIWORD(lParam));
    return x >= 0 && y >= 0 && x < client.right && y < client.bottom;
}

LRESULT button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_BUTTON | (is_default(hwnd) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetFocus(hwnd);
            SetCapture(hwnd);
            set_pressed(hwnd, true);
            return 0;
        case WM_LBUTTONUP: {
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
            if (wParam == VK_SPACE && GetWindowLong(hwnd, PRESSED) != 0) {
                set_pressed(hwnd, false);
                click(hwnd);
            }
            return 0;
        case WM_KILLFOCUS:
            set_pressed(hwnd, false);
            invalidate_window(hwnd);
            return 0;
        case WM_SETFOCUS:
            invalidate_window(hwnd);
            return 0;
        case BM_GETSTATE:
            return GetWindowLong(hwnd, PRESSED) != 0 ? 0x0004 : 0;
        case BM_SETSTATE:
            set_pressed(hwnd, wParam != 0);
            return 0;
        case BM_SETSTYLE:
            SetWindowLong(hwnd, GWL_STYLE,
                          (GetWindowLong(hwnd, GWL_STYLE) & ~0xFL) | (wParam & 0xF));
            invalidate_window(hwnd);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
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
    bool def = is_default(hwnd);
    int row = (height - 1) / 2;
    canvas.put(0, row, U'[', style);
    canvas.put(width - 1, row, U']', style);
    if (def && width >= 6) {
        canvas.put(1, row, U'>', style);
        canvas.put(width - 2, row, U'<', style);
    }
    int margin = def && width >= 6 ? 2 : 1;
    display::Canvas label = canvas.sub({margin, row, width - margin, row + 1});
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
    info.cbWndExtra = 4;
    info.lpszClassName = "BUTTON";
    register_builtin_class(info, paint_button);
}

}  // namespace zirt::platform::user
