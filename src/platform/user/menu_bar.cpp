// The menu bar's place in its window's frame, and its drawing.
#include "platform/display/glyphs.h"
#include "platform/user/looks.h"
#include "platform/user/menu_internal.h"
#include "platform/user/menus.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

using display::Canvas;
using display::CellRect;
using display::Style;
using looks::BAR;
using looks::BAR_HIGHLIGHT;

// Decides where a window's menu bar lies on screen and paints it there. menu_bar_row settles
// whether there is a bar, and the layout, the hit test and the drawing all ask it first, so they
// agree on the row. menu_bar_layout then turns the menu's entries into column ranges, and
// draw_menu_bar paints from those same ranges. Nothing is cached: the geometry is worked out anew
// from the window and its menu on every call.
int label_width(const MenuLabel& label) {
    return static_cast<int>(display::decode_text(label.text).size());
}

// A window whose caption row lies off the screen (a maximized frame) shows its caption in the
// menu bar's free middle instead, so that the active session's name stays in sight.
void draw_hidden_caption(HWND hwnd, Canvas& canvas, int row, const std::vector<BarEntry>& layout) {
    Window* window = find_window(hwnd);
    // A top of 0 or more means the caption row is on screen, so showing the text in the bar too
    // would double it.
    if (window_cells(hwnd).top >= 0 || !(window->style & WS_CAPTION)) {
        return;
    }
    CellRect client = client_cells(hwnd);
    int left = client.left;
    int right = client.right;
    int widest = 0;
    int edge = client.left;
    // Walks the gaps before, between and after the entries; the extra pass at i == layout.size()
    // measures the one up to the client's right edge. Of equally wide gaps the first wins, as the
    // comparison is strict.
    for (size_t i = 0; i <= layout.size(); ++i) {
        int next = i < layout.size() ? layout[i].left : client.right;
        if (next - edge > widest) {
            widest = next - edge;
            left = edge;
            right = next;
        }
        edge = i < layout.size() ? layout[i].right : edge;
    }
    std::u32string caption = display::decode_text(window->text + window->joinedTitle);
    // Keeps one blank cell on either side. With a gap from 20 to 70 the room is 48, and a caption
    // of 10 glyphs starts at 20 + 1 + 19 = 40.
    int room = right - left - 2;
    if (room <= 0 || caption.empty()) {
        return;
    }
    if (static_cast<int>(caption.size()) > room) {
        caption.resize(static_cast<size_t>(room));
    }
    int start = left + 1 + (room - static_cast<int>(caption.size())) / 2;
    canvas.text(start, row, caption, BAR);
}

}  // namespace

int menu_bar_row(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr || (window->style & WS_CHILD) || window->menu == 0 ||
        find_menu(window->menu) == nullptr || window->show == ShowState::Minimized) {
        return -1;
    }
    // The bar is the row directly above the client area. If that row would lie above the window's
    // own top, the frame has no place for it and the window counts as having no bar.
    int row = client_cells(hwnd).top - 1;
    return row >= window_cells(hwnd).top ? row : -1;
}

// Entries are " text " each; from the first "\b" entry on they close up against the right end.
std::vector<BarEntry> menu_bar_layout(HWND hwnd) {
    std::vector<BarEntry> layout;
    if (menu_bar_row(hwnd) < 0) {
        return layout;
    }
    // The lookup can be dereferenced because menu_bar_row has just confirmed that the window and
    // its menu exist.
    const Menu& menu = *find_menu(live_window(hwnd).menu);
    CellRect client = client_cells(hwnd);
    int column = client.left;
    size_t rightFrom = menu.items.size();
    for (size_t i = 0; i < menu.items.size() && rightFrom == menu.items.size(); ++i) {
        if (!menu.items[i].text.empty() && menu.items[i].text.front() == '\b') {
            rightFrom = i;
            break;
        }
        int width = label_width(menu_label(menu.items[i].text)) + 2;
        layout.push_back({static_cast<int>(i), column, column + width});
        column += width;
    }
    int rightWidth = 0;
    for (size_t i = rightFrom; i < menu.items.size(); ++i) {
        rightWidth += label_width(menu_label(menu.items[i].text)) + 2;
    }
    // The right group ends at the client's right edge, but never starts before the left group
    // ends. In a client from 0 to 80 with the left group ending at 20, a right group 6 wide takes
    // 74 to 80; in a client only 22 wide it starts at 20 and runs past the edge.
    int right = std::max(column, client.right - rightWidth);
    for (size_t i = rightFrom; i < menu.items.size(); ++i) {
        int width = label_width(menu_label(menu.items[i].text)) + 2;
        layout.push_back({static_cast<int>(i), right, right + width});
        right += width;
    }
    return layout;
}

bool on_menu_bar(HWND hwnd, int column, int row) {
    int barRow = menu_bar_row(hwnd);
    CellRect client = client_cells(hwnd);
    return barRow >= 0 && row == barRow && column >= client.left && column < client.right;
}

void draw_menu_bar(HWND hwnd, display::CellGrid& grid, const CellRect& clip) {
    int row = menu_bar_row(hwnd);
    if (row < 0) {
        return;
    }
    CellRect client = client_cells(hwnd);
    Canvas canvas(grid, clip.intersect({client.left, row, client.right, row + 1}), 0, 0);
    canvas.fill({client.left, row, client.right, row + 1}, U' ', BAR);
    const Menu& menu = *find_menu(live_window(hwnd).menu);
    int highlighted = highlighted_bar_entry(hwnd);
    std::vector<BarEntry> layout = menu_bar_layout(hwnd);
    // Goes after the bar's fill, which would wipe it, and before the entries.
    draw_hidden_caption(hwnd, canvas, row, layout);
    for (const BarEntry& entry : layout) {
        MenuLabel label = menu_label(menu.items[static_cast<size_t>(entry.index)].text);
        Style style = entry.index == highlighted ? BAR_HIGHLIGHT : BAR;
        canvas.fill({entry.left, row, entry.right, row + 1}, U' ', style);
        std::u32string glyphs = display::decode_text(label.text);
        canvas.text(entry.left + 1, row, glyphs, style);
        if (label.underline >= 0) {
            Style marked = style;
            marked.attributes |= display::ATTR_UNDERLINE;
            // The underline is a byte offset while columns count glyphs, so the text before it is
            // decoded to find the letter's column.
            std::u32string before = display::decode_text(label.text.substr(0, label.underline));
            canvas.put(entry.left + 1 + static_cast<int>(before.size()), row, glyphs[before.size()],
                       marked);
        }
    }
}

}  // namespace zirt::platform::user
