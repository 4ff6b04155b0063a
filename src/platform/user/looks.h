// How the window layer looks on the screen, in one place. Text stands in the terminal's own
// colours, so that it reads on dark and on light terminals; every difference that matters (the
// active window, a highlight, a selection, a grayed entry) is made by attributes and line shapes,
// which terminals of 8 colours and terminals without colours (NO_COLOR) show as well. Only the
// fills a program paints keep their colours. Only user/ includes this.
#pragma once

#include "platform/display/cell_grid.h"

namespace zirt::platform::user::looks {

using display::ATTR_BOLD;
using display::ATTR_DIM;
using display::ATTR_NONE;
using display::ATTR_REVERSE;
using display::Color;
using display::Style;

inline constexpr Style TEXT{Color::Default, Color::Default, ATTR_NONE};
inline constexpr Style SELECTED{Color::Default, Color::Default, ATTR_REVERSE};
inline constexpr Style DISABLED{Color::Default, Color::Default, ATTR_DIM};

// The frame of the active window is drawn in double lines and bold, its caption reversed.
inline constexpr Style FRAME = TEXT;
inline constexpr Style ACTIVE_FRAME{Color::Default, Color::Default, ATTR_BOLD};

// The menu bar is a reversed row; its open entry and the popup below it are plain, with the
// popup's chosen item reversed.
inline constexpr Style BAR{Color::Default, Color::Default, ATTR_REVERSE};
inline constexpr Style BAR_HIGHLIGHT = TEXT;
inline constexpr Style POPUP = TEXT;
inline constexpr Style POPUP_HIGHLIGHT = SELECTED;
inline constexpr Style POPUP_GRAYED = DISABLED;

// A minimized window's title.
inline constexpr Style ICON = SELECTED;

// What a box that stands over other windows (a dialog, a message box, an open menu) casts: a
// shade one column wide down its right side and one row high along its bottom, each one cell
// away from the corner it starts at, so that the box stands out from what lies behind it.
inline constexpr char32_t SHADOW_GLYPH = U'░';
void draw_shadow(display::CellGrid& grid, const display::CellRect& box);

}  // namespace zirt::platform::user::looks
