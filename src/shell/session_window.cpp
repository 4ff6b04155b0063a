// Until the session window's own handling joins it, the class behaves as a plain MDI child, so
// that the classes register and the frame's window list works.
#include "shell/session_window.h"

LRESULT session_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefMDIChildProc(hwnd, message, wParam, lParam);
}
