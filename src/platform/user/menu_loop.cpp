// The menu loop: a bar entry or a popup open, driven by keys and the mouse, and the popup's
// drawing. The loop is nested like a modal window's and dispatches everything but input; the
// windows it serves may be destroyed by what it dispatches, so each step looks them up again.
#include <algorithm>

#include "platform/display/backend.h"
#include "platform/display/glyphs.h"
#include "platform/user/input.h"
#include "platform/user/looks.h"
#include "platform/user/menu_internal.h"
#include "platform/user/menus.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

using display::Canvas;
using display::CellRect;
using display::Style;
using looks::POPUP;
using looks::POPUP_GRAYED;
using looks::POPUP_HIGHLIGHT;

// Runs an open menu as a nested message loop and draws its popup. track_menu_bar and track_popup
// fill in a Loop on their own stack and hand it to run, which publishes it through current(), so
// that the drawing functions, called from elsewhere, can see what is open and highlighted. Keys
// and mouse messages change the Loop through on_key and on_mouse, while other messages are
// dispatched. A choice is only recorded in the Loop; run posts it to the owner after the menu has
// been taken down.
struct Loop {
    HWND owner = 0;
    HMENU bar = 0;  // 0 for a popup shown by itself
    UINT message = WM_COMMAND;
    int entry = -1;   // the bar entry highlighted
    HMENU popup = 0;  // the popup open, 0 when none
    // Index of the highlighted item in the open popup, -1 when none can be highlighted.
    int item = -1;
    CellRect box;  // the open popup's box
    bool done = false;
    // The chosen command's id, posted when the loop ends. -1 means nothing was chosen, so an id of
    // 0 still counts as a choice.
    int chosen = -1;
};

// The loop now running, null when none. It points into a stack frame, so run must put the former
// value back before it returns.
Loop*& current() {
    static Loop* loop = nullptr;
    return loop;
}

bool selectable(const MenuItem& item) {
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

CellRect popup_box(HMENU popup, int column, int row) {
    const Menu& menu = *find_menu(popup);
    int labels = 0;
    int keys = 0;
    for (const MenuItem& item : menu.items) {
        MenuLabel label = menu_label(item.text);
        labels = std::max(labels, static_cast<int>(display::decode_text(label.text).size()));
        keys = std::max(keys, static_cast<int>(display::decode_text(label.keys).size()));
    }
    // Two borders, the check mark's column, the labels, a gap, the keys and a blank before the
    // right border. With labels of 5 and keys of 6 the width is 18: text at 2 to 7, keys at 10 to
    // 16, border at 17.
    int width = 2 + 2 + labels + (keys > 0 ? 2 + keys : 0) + 1;
    int height = 2 + static_cast<int>(menu.items.size());
    display::CellSize screen = display::backend().screen_size();
    // Shifts the box back onto the screen: 18 wide at column 70 of 80 moves to 62. The outer max
    // comes last, so a box larger than the screen keeps its top-left corner visible.
    column = std::max(0, std::min(column, screen.columns - width));
    row = std::max(0, std::min(row, screen.rows - height));
    return {column, row, column + width, row + height};
}

// Finds the next selectable item in the given direction, wrapping at the ends. The last step comes
// back to `from` itself, so a sole selectable item stays highlighted; -1 when there is none.
int step_item(const Loop& loop, int from, int direction) {
    const Menu* menu = find_menu(loop.popup);
    int count = menu != nullptr ? static_cast<int>(menu->items.size()) : 0;
    for (int i = 1; i <= count; ++i) {
        // Adding count before the second remainder keeps the index from going negative: going up
        // from 0 among 4 items gives -1, then 3.
        int at = ((from + direction * i) % count + count) % count;
        if (selectable(menu->items[static_cast<size_t>(at)])) {
            return at;
        }
    }
    return -1;
}

void open_popup(Loop& loop, HMENU popup, int column, int row) {
    loop.popup = find_menu(popup) != nullptr ? popup : 0;
    loop.item = -1;
    if (loop.popup != 0) {
        loop.box = popup_box(popup, column, row);
        // Starting from -1 and stepping forward tries item 0 first, so a separator or grayed item
        // at the top is skipped.
        loop.item = step_item(loop, -1, 1);
    }
    request_redraw();
}

void open_entry(Loop& loop, int entry) {
    loop.entry = entry;
    // Cleared first, so that an entry missing from the layout, or one without a popup, ends up
    // highlighted with nothing open.
    loop.popup = 0;
    std::vector<BarEntry> layout = menu_bar_layout(loop.owner);
    auto at = std::find_if(layout.begin(), layout.end(),
                           [&](const BarEntry& e) { return e.index == entry; });
    const Menu* bar = find_menu(loop.bar);
    if (at != layout.end() && bar != nullptr) {
        open_popup(loop, bar->items[static_cast<size_t>(entry)].popup, at->left,
                   menu_bar_row(loop.owner) + 1);
    }
    request_redraw();
}

// Chooses the item: a command ends the loop, a nested popup is not part of the program's menus.
void choose(Loop& loop, int index) {
    const Menu* menu = find_menu(loop.popup);
    if (menu == nullptr || index < 0 || index >= static_cast<int>(menu->items.size())) {
        return;
    }
    const MenuItem& item = menu->items[static_cast<size_t>(index)];
    if (selectable(item) && item.popup == 0) {
        loop.chosen = item.id;
        loop.done = true;
    }
}

int bar_mnemonic(const Loop& loop, char letter) {
    const Menu* bar = find_menu(loop.bar);
    for (size_t i = 0; bar != nullptr && i < bar->items.size(); ++i) {
        // Mnemonics are stored in upper case, so the letter has to come in upper case too. The
        // first entry that matches wins.
        if (menu_label(bar->items[i].text).mnemonic == letter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int popup_mnemonic(const Loop& loop, char letter) {
    const Menu* menu = find_menu(loop.popup);
    for (size_t i = 0; menu != nullptr && i < menu->items.size(); ++i) {
        // Items that can't be chosen are passed over, so a later selectable item with the same
        // letter is still reached.
        if (selectable(menu->items[i]) && menu_label(menu->items[i].text).mnemonic == letter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void move_entry(Loop& loop, int direction) {
    const Menu* bar = find_menu(loop.bar);
    if (bar == nullptr || bar->items.empty()) {
        return;
    }
    int count = static_cast<int>(bar->items.size());
    int next = ((loop.entry + direction) % count + count) % count;
    // With a popup open the neighbour's popup opens in its place; otherwise only the highlight
    // moves. Both wrap, so left from entry 0 goes to the last one.
    if (loop.popup != 0) {
        open_entry(loop, next);
    } else {
        loop.entry = next;
        request_redraw();
    }
}

void on_letter(Loop& loop, int key) {
    // The virtual key codes of letters and digits equal their upper-case ASCII characters, which
    // is what lets the key be compared with a mnemonic directly.
    if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) {
        return;
    }
    char letter = static_cast<char>(key);
    if (loop.popup != 0) {
        // An open popup takes the letter for itself and the bar isn't tried. An unmatched letter
        // gives -1, which choose ignores.
        choose(loop, popup_mnemonic(loop, letter));
    } else if (int entry = bar_mnemonic(loop, letter); entry >= 0) {
        open_entry(loop, entry);
    }
}

void close_popup_or_leave(Loop& loop) {
    // Leaving a bar takes two steps: the first closes the popup and keeps the entry highlighted,
    // the second ends the loop. A popup shown by itself has no bar to fall back to and ends at
    // once.
    if (loop.popup != 0 && loop.bar != 0) {
        loop.popup = 0;
        request_redraw();
    } else {
        loop.done = true;
    }
}

void on_key(Loop& loop, const MSG& msg) {
    // Key releases and character messages are swallowed here, so letting go of the key that opened
    // the menu doesn't act on it.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) {
        return;
    }
    bool open = loop.popup != 0;
    switch (msg.wParam) {
        case VK_LEFT:
        case VK_RIGHT:
            move_entry(loop, msg.wParam == VK_LEFT ? -1 : 1);
            break;
        case VK_DOWN:
        case VK_UP:
            if (open) {
                loop.item = step_item(loop, loop.item, msg.wParam == VK_UP ? -1 : 1);
                request_redraw();
            } else if (loop.bar != 0) {
                open_entry(loop, loop.entry);
            }
            break;
        case VK_RETURN:
            open ? choose(loop, loop.item) : open_entry(loop, loop.entry);
            break;
        case VK_ESCAPE:
            close_popup_or_leave(loop);
            break;
        case VK_F10:
        case VK_MENU:
            loop.done = true;
            break;
        default:
            on_letter(loop, msg.wParam);
            break;
    }
}

int item_at(const Loop& loop, int column, int row) {
    // The border is cut off, so a row inside the box maps straight to an item index: with the
    // box's top at 1, row 4 is item 2. Separators and grayed items are returned as well; choose
    // turns them down.
    const CellRect inner{loop.box.left + 1, loop.box.top + 1, loop.box.right - 1,
                         loop.box.bottom - 1};
    return loop.popup != 0 && inner.contains(column, row) ? row - inner.top : -1;
}

int entry_at(const Loop& loop, int column, int row) {
    if (loop.bar == 0 || !on_menu_bar(loop.owner, column, row)) {
        return -1;
    }
    for (const BarEntry& entry : menu_bar_layout(loop.owner)) {
        if (column >= entry.left && column < entry.right) {
            return entry.index;
        }
    }
    return -1;
}

// A press on a bar entry opens it; on an item highlights it, and its release chooses it. A press
// anywhere else leaves the menu.
void on_mouse(Loop& loop, const MSG& msg) {
    // MSG's point is in screen coordinates whichever window the message is for, so dividing by the
    // cell size gives the screen cell that the boxes are measured in.
    int column = static_cast<int>(msg.pt.x / CELL_WIDTH);
    int row = static_cast<int>(msg.pt.y / CELL_HEIGHT);
    int entry = entry_at(loop, column, row);
    int item = item_at(loop, column, row);
    bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK;
    // Moving with the button held acts like a press, so one can pull from the bar down to an item.
    // Only a real press outside leaves the menu, though; dragging across empty cells keeps it
    // open.
    bool drag = msg.message == WM_MOUSEMOVE && (msg.wParam & MK_LBUTTON);
    if (press || drag) {
        // A press on the entry whose popup is already open doesn't reopen it, which would reset
        // the highlighted item.
        if (entry >= 0 && (entry != loop.entry || loop.popup == 0)) {
            open_entry(loop, entry);
        } else if (item >= 0) {
            loop.item = item;
            request_redraw();
        } else if (press && entry < 0) {
            loop.done = true;
        }
    } else if (msg.message == WM_LBUTTONUP && item >= 0) {
        choose(loop, item);
    }
}

void run(Loop& loop) {
    Loop* outer = current();
    current() = &loop;
    // Capture brings mouse messages to the loop even when the pointer is outside the owner, so
    // that a press elsewhere can close the menu.
    HWND oldCapture = SetCapture(loop.owner);
    request_redraw();
    MSG msg{};
    // A dispatched message may destroy the owner, the bar or the popup, so all three are checked
    // again before every wait.
    while (!loop.done && IsWindow(loop.owner) && (loop.bar == 0 || IsMenu(loop.bar)) &&
           (loop.popup == 0 || IsMenu(loop.popup))) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            // GetMessage has taken WM_QUIT off the queue. It is posted again with its exit code so
            // that the enclosing message loop ends too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
            on_key(loop, msg);
        } else if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            on_mouse(loop, msg);
        } else {
            DispatchMessage(&msg);
        }
    }
    // Capture is handed back only if the owner still holds it; a window that took it meanwhile
    // keeps it. The former holder may be gone by now, in which case capture is just released.
    if (GetCapture() == loop.owner) {
        IsWindow(oldCapture) ? (void)SetCapture(oldCapture) : ReleaseCapture();
    }
    current() = outer;
    request_redraw();
    // Posted rather than sent, and only after current() is restored, so the command's handler runs
    // with this menu closed and can open another.
    if (loop.chosen >= 0 && IsWindow(loop.owner)) {
        PostMessage(loop.owner, loop.message, static_cast<WPARAM>(loop.chosen), 0);
    }
}

void draw_item(Canvas& canvas, const Loop& loop, const MenuItem& item, int index) {
    const CellRect& box = loop.box;
    int row = box.top + 1 + index;
    if (item.flags & MF_SEPARATOR) {
        canvas.fill({box.left + 1, row, box.right - 1, row + 1}, U'─', POPUP);
        canvas.put(box.left, row, U'├', POPUP);
        canvas.put(box.right - 1, row, U'┤', POPUP);
        return;
    }
    Style style = index == loop.item ? POPUP_HIGHLIGHT : selectable(item) ? POPUP : POPUP_GRAYED;
    canvas.fill({box.left + 1, row, box.right - 1, row + 1}, U' ', style);
    if (item.flags & MF_CHECKED) {
        canvas.put(box.left + 1, row, U'✓', style);
    }
    MenuLabel label = menu_label(item.text);
    std::u32string text = display::decode_text(label.text);
    canvas.text(box.left + 2, row, text, style);
    if (label.underline >= 0) {
        Style marked = style;
        marked.attributes |= display::ATTR_UNDERLINE;
        size_t at = display::decode_text(label.text.substr(0, label.underline)).size();
        canvas.put(box.left + 2 + static_cast<int>(at), row, text[at], marked);
    }
    std::u32string keys = display::decode_text(label.keys);
    // Right-aligned, ending one blank cell before the border, so the keys of all items line up on
    // their last glyph.
    canvas.text(box.right - 2 - static_cast<int>(keys.size()), row, keys, style);
}

}  // namespace

int highlighted_bar_entry(HWND hwnd) {
    const Loop* loop = current();
    // A popup shown by itself has no bar, so its owner's bar, if any, must not show an entry as
    // open.
    return loop != nullptr && loop->owner == hwnd && loop->bar != 0 ? loop->entry : -1;
}

void draw_open_menu(display::CellGrid& grid) {
    const Loop* loop = current();
    // The popup is looked up again because it may have been destroyed since the loop last checked
    // it.
    const Menu* menu = loop != nullptr ? find_menu(loop->popup) : nullptr;
    if (menu == nullptr) {
        return;
    }
    Canvas canvas(grid, loop->box, 0, 0);
    canvas.fill(loop->box, U' ', POPUP);
    canvas.box(loop->box, POPUP);
    for (size_t i = 0; i < menu->items.size(); ++i) {
        draw_item(canvas, *loop, menu->items[i], static_cast<int>(i));
    }
    // Takes the grid itself, since the canvas above is limited to the box.
    looks::draw_shadow(grid, loop->box);
}

void track_menu_bar(HWND hwnd, const MenuStart& start) {
    std::vector<BarEntry> layout = menu_bar_layout(hwnd);
    // A non-empty layout also proves that the window and its menu exist, which the lookup below
    // relies on. A second menu is refused while one is running.
    if (layout.empty() || current() != nullptr) {
        return;
    }
    Loop loop;
    loop.owner = hwnd;
    loop.bar = live_window(hwnd).menu;
    // A keyboard start highlights the first entry without opening it. The other two kinds replace
    // this with the entry they find, or return before the loop starts if there is none.
    loop.entry = 0;
    if (start.kind == MenuStart::Mnemonic) {
        int entry = bar_mnemonic(loop, start.mnemonic);
        if (entry < 0) {
            return;
        }
        open_entry(loop, entry);
    } else if (start.kind == MenuStart::Mouse) {
        int entry = entry_at(loop, start.column, start.row);
        if (entry < 0) {
            return;
        }
        open_entry(loop, entry);
    }
    run(loop);
}

void track_popup(HWND hwnd, HMENU popup, int column, int row, UINT message) {
    if (find_menu(popup) == nullptr || !IsWindow(hwnd) || current() != nullptr) {
        return;
    }
    Loop loop;
    loop.owner = hwnd;
    loop.message = message;
    // The bar stays 0, which makes left and right do nothing and Escape end the loop.
    open_popup(loop, popup, column, row);
    run(loop);
}

}  // namespace zirt::platform::user
