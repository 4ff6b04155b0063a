/*
 * Does the index arithmetic and drawing of a scrolled list of texts. The first entry shown links
 * the parts: scrolling sets it, and hit testing and painting add the row to it. Key navigation
 * only computes a target, which the caller must select and scroll to.
 */
#include "platform/user/list_view.h"

#include <strings.h>

#include <algorithm>

#include "platform/display/glyphs.h"
#include "platform/user/input.h"
#include "platform/user/looks.h"

namespace zirt::platform::user {

void ListEntries::scroll_to(int index, int rows) {
    rows = std::max(rows, 1);
    if (index < top) {
        top = index;
    } else if (index >= top + rows) {
        // Entry 6 in 4 rows with top at 0 gives top 3, so it shows in the last row.
        top = index - rows + 1;
    }
    top = std::clamp(top, 0, std::max(count() - rows, 0));
}

int ListEntries::entry_at(int row) const {
    int index = top + row;
    return row >= 0 && valid(index) ? index : -1;
}

int ListEntries::find_exact(int after, std::string_view text) const {
    std::string wanted(text);
    for (int step = 1; step <= count(); ++step) {
        // With 3 entries and a start after 1 the order is 2, 0, 1: the starting entry is tried
        // last.
        int index = ((after < 0 ? -1 : after) + step) % count();
        if (strcasecmp(items[static_cast<size_t>(index)].c_str(), wanted.c_str()) == 0) {
            return index;
        }
    }
    return -1;
}

int list_key_target(const ListEntries& entries, int from, WPARAM key, int rows) {
    int last = entries.count() - 1;
    // A page keeps one row of the previous view.
    int page = std::max(rows - 1, 1);
    int target = 0;
    switch (key) {
        case VK_UP:
            target = from < 0 ? 0 : from - 1;
            break;
        case VK_DOWN:
            target = from < 0 ? 0 : from + 1;
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = last;
            break;
        case VK_PRIOR:
            target = from - page;
            break;
        case VK_NEXT:
            target = from < 0 ? page : from + page;
            break;
        default:
            return -2;
    }
    // Steps past either end stop there.
    return last < 0 ? -1 : std::clamp(target, 0, last);
}

void paint_list(display::Canvas& canvas, const ListEntries& entries, int columns, int rows,
                int highlight) {
    for (int row = 0; row < rows; ++row) {
        int index = entries.entry_at(row);
        if (index < 0) {
            break;
        }
        display::Style style = index == highlight ? looks::SELECTED : looks::TEXT;
        // The fill carries the highlight past the text to the full width.
        if (index == highlight) {
            canvas.fill({0, row, columns, row + 1}, U' ', style);
        }
        canvas.text(0, row, display::decode_text(entries.items[static_cast<size_t>(index)]), style);
    }
}

}  // namespace zirt::platform::user
