// The rows of a list and how they are shown: shared by the LISTBOX control and the dropped list of
// a COMBOBOX. Only user/ includes this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/display/cell_grid.h"
#include "platform/types.h"

namespace zirt::platform::user {

struct ListEntries {
    std::vector<std::string> items;
    int selection = -1;  // -1: none
    int top = 0;         // the first entry shown

    int count() const { return static_cast<int>(items.size()); }
    bool valid(int index) const { return index >= 0 && index < count(); }
    // Moves `top` as little as possible so that the entry shows in `rows` rows.
    void scroll_to(int index, int rows);
    // The entry shown at a row of the view, or -1.
    int entry_at(int row) const;
    // Matching ignores ASCII letter case; the search starts after `after` and wraps around.
    int find_exact(int after, std::string_view text) const;
};

// The entry a navigation key moves the highlight to (Up, Down, Home, End, Page Up, Page Down)
// from `from`, or -2 when the key is no navigation key.
int list_key_target(const ListEntries& entries, int from, WPARAM key, int rows);

// Draws the entries from `top` on, `highlight` in reverse video.
void paint_list(display::Canvas& canvas, const ListEntries& entries, int columns, int rows,
                int highlight);

}  // namespace zirt::platform::user
