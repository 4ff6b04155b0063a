// Placing MDI children: cascade, tile, icons along the bottom, and following the client's size.
#include <algorithm>
#include <cmath>

#include "platform/user/mdi_internal.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

constexpr LONG ICON_WIDTH = 20 * CELL_WIDTH;

std::vector<HWND> children_where(HWND client, bool iconic) {
    std::vector<HWND> found;
    if (MdiClient* c = mdi_client(client)) {
        for (HWND child : c->children) {
            if ((IsIconic(child) != FALSE) == iconic) {
                found.push_back(child);
            }
        }
    }
    return found;
}

// The client's area without the row the icons take when there are any.
RECT arrange_area(HWND client) {
    RECT area{};
    GetClientRect(client, &area);
    if (!children_where(client, true).empty()) {
        area.bottom = std::max(area.top, area.bottom - CELL_HEIGHT);
    }
    return area;
}

// Cascading and tiling show every child restored.
std::vector<HWND> restored_children(HWND client) {
    for (HWND child : children_where(client, false)) {
        if (IsZoomed(child)) {
            set_show_state(child, ShowState::Normal);
        }
    }
    refresh_mdi(client);
    return children_where(client, false);
}

// The active child goes last, on top.
void active_last(HWND client, std::vector<HWND>& children) {
    MdiClient* c = mdi_client(client);
    if (c == nullptr) {
        return;
    }
    auto at = std::find(children.begin(), children.end(), c->active);
    if (at != children.end()) {
        std::rotate(at, at + 1, children.end());
    }
}

}  // namespace

// Each child one row down and two columns right of the one before, all of one size.
void cascade_mdi_children(HWND client) {
    std::vector<HWND> children = restored_children(client);
    active_last(client, children);
    RECT area = arrange_area(client);
    auto count = static_cast<LONG>(children.size());
    LONG width = std::max(area.right - 2 * CELL_WIDTH * (count - 1), 10 * CELL_WIDTH);
    LONG height = std::max(area.bottom - CELL_HEIGHT * (count - 1), 4 * CELL_HEIGHT);
    for (LONG i = 0; i < count; ++i) {
        HWND child = children[static_cast<size_t>(i)];
        SetWindowPos(child, HWND_TOP, 2 * CELL_WIDTH * i, CELL_HEIGHT * i, width, height,
                     SWP_NOACTIVATE);
    }
}

// Columns of children, floor(sqrt(n)) of them, each filled from the top; the columns to the right
// take one more child when they do not divide evenly.
void tile_mdi_children(HWND client) {
    std::vector<HWND> children = restored_children(client);
    if (children.empty()) {
        return;
    }
    RECT area = arrange_area(client);
    auto count = static_cast<LONG>(children.size());
    auto columns = std::max<LONG>(1, static_cast<LONG>(std::sqrt(static_cast<double>(count))));
    size_t next = 0;
    for (LONG column = 0; column < columns; ++column) {
        LONG inColumn = count / columns + (column >= columns - count % columns ? 1 : 0);
        LONG left = area.right * column / columns;
        LONG right = area.right * (column + 1) / columns;
        for (LONG row = 0; row < inColumn; ++row) {
            LONG top = area.bottom * row / inColumn;
            LONG bottom = area.bottom * (row + 1) / inColumn;
            SetWindowPos(children[next++], 0, left, top, right - left, bottom - top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

void arrange_mdi_icons(HWND client) {
    RECT area{};
    GetClientRect(client, &area);
    LONG left = 0;
    for (HWND child : children_where(client, true)) {
        Window* window = find_window(child);
        if (window == nullptr) {
            continue;
        }
        RECT place{left, area.bottom - CELL_HEIGHT, left + ICON_WIDTH, area.bottom};
        if (window->rect.left != place.left || window->rect.top != place.top) {
            window->rect = place;
            note_geometry_change();
            request_redraw();
        }
        left += ICON_WIDTH;
    }
}

void fit_mdi_children(HWND client) {
    for (HWND child : children_where(client, false)) {
        fit_into_area(child);
    }
    for (HWND child : children_where(client, true)) {
        fit_into_area(child);
    }
    arrange_mdi_icons(client);
}

}  // namespace zirt::platform::user
