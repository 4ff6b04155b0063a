// The MDI client's record, shared by its source files. Only user/ includes this.
#pragma once

#include <vector>

#include "platform/user/windows.h"

namespace zirt::platform::user {

struct MdiClient {
    HMENU windowMenu = 0;
    UINT firstId = 0;
    std::vector<HWND> children;  // in list order
    HWND active = 0;
    HMENU listedIn = 0;  // where the window list was appended, and how many entries it took
    size_t listed = 0;
};

// The record of a live MDI client, with children that are gone dropped from it; null for any
// other window. Valid until the next call into a window procedure.
MdiClient* mdi_client(HWND client);
// The client a window is a child of, 0 when it is none.
HWND mdi_client_of(HWND child);
// Renumbers the children from the first id, rebuilds the window list and the frame's caption.
void refresh_mdi(HWND client);
void activate_mdi_child(HWND client, HWND child);
// A press inside an MDI child activates it.
void activate_mdi_child_of(HWND hwnd);

// Arranging (mdi_arrange.cpp).
void cascade_mdi_children(HWND client);
void tile_mdi_children(HWND client);
void arrange_mdi_icons(HWND client);
// The client changed size: maximized children follow it, the others move back into it where
// they no longer fit (fit_into_area), and the icons line up again along its bottom.
void fit_mdi_children(HWND client);

void register_mdi_client_class();

}  // namespace zirt::platform::user
