// The STATIC control: a label that never takes the focus.
#include "platform/user/controls.h"
#include "platform/user/label_text.h"
#include "platform/user/looks.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

LRESULT static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) {
        return DLGC_STATIC;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Called by draw_window through the class's paint hook, not by WM_PAINT. The canvas origin is
// already the client corner, so only the width and height of the client cells are used.
void paint_static(HWND hwnd, display::Canvas& canvas) {
    Window* window = &live_window(hwnd);
    display::CellRect cells = client_cells(hwnd);
    // The low two style bits are compared as one number, not tested as separate flags; a value
    // that is neither SS_CENTER nor SS_RIGHT draws left-aligned.
    DWORD align = window->style & 0x3;
    draw_label(canvas, cells.right - cells.left, cells.bottom - cells.top, window->text,
               looks::TEXT,
               align == SS_CENTER  ? Align::Center
               : align == SS_RIGHT ? Align::Right
                                   : Align::Left,
               !(window->style & SS_NOPREFIX));
}

}  // namespace

void register_static_class() {
    // Value-initialised, so the fields not set here are zero.
    WNDCLASS info{};
    info.lpfnWndProc = static_proc;
    info.lpszClassName = "STATIC";
    register_builtin_class(info, paint_static);
}

}  // namespace zirt::platform::user
