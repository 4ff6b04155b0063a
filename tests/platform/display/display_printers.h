// Readable failure messages for the display types in gtest assertions.
#pragma once

#include <ostream>

#include "platform/display/cell_grid.h"

namespace zirt::display {

inline void PrintTo(const CellRect& rect, std::ostream* out) {
    *out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
         << "}";
}

inline void PrintTo(const CellSize& size, std::ostream* out) {
    *out << size.columns << " x " << size.rows;
}

}  // namespace zirt::display
