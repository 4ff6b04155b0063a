// Dropped files. A window that called DragAcceptFiles receives WM_DROPFILES with an HDROP in wParam
// when files are dropped onto it or onto a descendant that does not accept them itself (with no
// position, onto the focus). The receiver reads the paths with DragQueryFile and must end the drop
// with DragFinish, after which the handle is invalid.
#pragma once

#include "platform/types.h"
#include "platform/user/messages.h"

using HDROP = HANDLE;

inline constexpr UINT WM_DROPFILES = 0x0233;

void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFF: the number of files. Otherwise the length of that file's path (without the
// NUL) when buffer is null, or the bytes copied into buffer, at most size - 1 and then a NUL.
// 0 for a bad handle or index.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
void DragFinish(HDROP drop);

namespace zirt::platform {

// Test seam: drops delivered and not yet finished.
unsigned live_drops();

}  // namespace zirt::platform
