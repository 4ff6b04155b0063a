/*
 * Keeps the accepts-files mark on the window itself; setting it on an unknown handle does nothing,
 * and asking about one gives false.
 */
#include "platform/user/drop_target.h"

#include "platform/user/window_internal.h"

namespace zirt::platform::user {

void set_accepts_files(HWND hwnd, bool accept) {
    if (Window* window = find_window(hwnd)) {
        window->acceptsFiles = accept;
    }
}

bool accepts_files(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window != nullptr && window->acceptsFiles;
}

}  // namespace zirt::platform::user
