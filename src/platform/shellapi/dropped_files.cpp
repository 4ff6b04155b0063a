/*
 * Keeps the path list of each drop in a shared handle table while its receiver works on it.
 * Delivery stores the list and posts its handle, DragQueryFile reads through that handle, and
 * DragFinish removes the entry.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/shellapi/shellapi.h"
#include "platform/user/drop_target.h"
#include "platform/user/handle_table.h"
#include "platform/user/message_queue.h"

namespace zirt::platform::shell {
namespace {

HandleTable<std::vector<std::string>>& drops() {
    static HandleTable<std::vector<std::string>> table;
    return table;
}

}  // namespace

// Posted, as on the original platform: the drop arrives after the input that came before it.
void deliver_dropped_files(HWND target, std::vector<std::string> paths) {
    HDROP drop = drops().insert(std::move(paths));
    // When the post fails no receiver will learn of the handle, so the entry is erased here
    // instead of by DragFinish.
    if (drop != 0 && !PostMessage(target, WM_DROPFILES, drop, 0)) {
        drops().erase(drop);
    }
}

void reset_drops() {
    drops().clear();
}

}  // namespace zirt::platform::shell

using namespace zirt::platform::shell;

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    zirt::platform::user::set_accepts_files(hwnd, accept != FALSE);
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    std::vector<std::string>* paths = drops().find(drop);
    if (paths == nullptr) {
        return 0;
    }
    // Tested before the range check, which would otherwise answer 0 for this index on shorter
    // lists.
    if (index == 0xFFFF) {
        return static_cast<UINT>(paths->size());
    }
    if (index >= paths->size()) {
        return 0;
    }
    const std::string& path = (*paths)[index];
    if (buffer == nullptr) {
        return static_cast<UINT>(path.size());
    }
    if (size == 0) {
        return 0;
    }
    // Size is at least 1 here; at 0 the subtraction would wrap to a huge count. A 10-byte path
    // with size 5 copies 4 bytes and returns 4.
    size_t count = std::min(path.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, path.data(), count);
    buffer[count] = '\0';
    return static_cast<UINT>(count);
}

void DragFinish(HDROP drop) {
    drops().erase(drop);
}

namespace zirt::platform {

unsigned live_drops() {
    return static_cast<unsigned>(drops().size());
}

}  // namespace zirt::platform
