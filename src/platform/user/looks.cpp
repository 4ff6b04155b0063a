/*
 * Casts a box's shadow as two strips just outside its right and bottom edges; the corner cell
 * belongs to the right strip.
 */
#include "platform/user/looks.h"

namespace zirt::platform::user::looks {

void draw_shadow(display::CellGrid& grid, const display::CellRect& box) {
    if (box.empty()) {
        return;
    }
    display::Canvas screen(grid, {0, 0, grid.size().columns, grid.size().rows}, 0, 0);
    screen.fill({box.right, box.top + 1, box.right + 1, box.bottom + 1}, SHADOW_GLYPH, TEXT);
    screen.fill({box.left + 1, box.bottom, box.right, box.bottom + 1}, SHADOW_GLYPH, TEXT);
}

}  // namespace zirt::platform::user::looks
