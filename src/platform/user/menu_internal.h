// The records behind menu handles, the bar's drawing and the menu loop. Only user/ includes this.
#pragma once

#include <string>
#include <vector>

#include "platform/display/cell_grid.h"
#include "platform/user/windows.h"

namespace zirt::platform::user {

struct MenuItem {
    UINT flags = 0;
    WORD id = 0;
    std::string text;
    HMENU popup = 0;
};

struct Menu {
    std::vector<MenuItem> items;
};

// Null for a handle that is no menu. Valid until the menu is destroyed.
Menu* find_menu(HMENU menu);
HMENU create_menu();
void reset_menus();

// What the entry shows: the text without "&" (a doubled "&&" shows one), the part after "\t"
// apart, and the letter after "&" as the mnemonic (upper case; 0 when none).
struct MenuLabel {
    std::string text;
    std::string keys;
    char mnemonic = 0;
    int underline = -1;  // byte offset in text
};
MenuLabel menu_label(const std::string& text);

// Bar geometry in screen cells, for drawing and hit tests. Empty when the window shows no bar.
struct BarEntry {
    int index;
    int left;
    int right;
};
int menu_bar_row(HWND hwnd);  // -1 when the window shows no bar
std::vector<BarEntry> menu_bar_layout(HWND hwnd);
// True when the screen cell is on the window's menu bar.
bool on_menu_bar(HWND hwnd, int column, int row);

// The bar entry the menu loop has highlighted in the window's bar, -1 when none.
int highlighted_bar_entry(HWND hwnd);

// Draws the window's bar, if it has one, within `clip`; the entry the menu loop has open shows
// highlighted.
void draw_menu_bar(HWND hwnd, zirt::display::CellGrid& grid, const zirt::display::CellRect& clip);
// Draws the popup the menu loop has open, over everything.
void draw_open_menu(zirt::display::CellGrid& grid);

// How the menu loop starts.
struct MenuStart {
    enum Kind : unsigned char { Keyboard, Mnemonic, Mouse } kind = Keyboard;
    char mnemonic = 0;        // Mnemonic: the letter typed with Alt
    int column = 0, row = 0;  // Mouse: the cell pressed
};
// Runs the bar's nested loop until the person chooses or leaves; every message that is not input
// is dispatched meanwhile. Choosing posts WM_COMMAND to hwnd. Returns at once when hwnd shows no
// bar; ends when hwnd or its menu goes away.
void track_menu_bar(HWND hwnd, const MenuStart& start);
// The same for a popup shown by itself with its top-left corner at a cell (a window menu);
// choosing posts `message` (WM_COMMAND or WM_SYSCOMMAND) with the id to hwnd.
void track_popup(HWND hwnd, HMENU popup, int column, int row, UINT message);

}  // namespace zirt::platform::user
