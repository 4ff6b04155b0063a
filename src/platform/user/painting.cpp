// Device contexts, brushes, fonts and the fills programs paint.
#include "platform/user/painting.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/user/handle_table.h"
#include "platform/user/paint_store.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

using display::Color;

// A window keeps at most this many fills; the oldest goes first. A program that paints without
// end must not make the screen slower to draw.
constexpr size_t MAX_FILLS = 64;

struct Brush {
    COLORREF color;
    Color shown;  // the palette's nearest, worked out once
};

// The stock flag marks the shared system font, which DeleteObject must leave in place.
struct Font {
    LOGFONT font;
    bool stock;
};

using GdiObject = std::variant<Brush, Font>;

struct Fill {
    RECT rect;  // client coordinates
    Color color;
};

// Device contexts are few at a time, and one is made and let go for every paint of a pane that
// takes text line by line: a short list, which allocates nothing once it has grown, rather than a
// handle table's tree. Handles are issued as the handle table issues them (the next after the last
// one, wrapping), so that a stale one is more likely to miss than to reach a newer context.
class ContextTable {
  public:
    HDC insert(HWND hwnd) {
        for (unsigned tries = 0; tries < 0xFFFF; ++tries) {
            next_ = next_ == 0xFFFF ? 1 : static_cast<HDC>(next_ + 1);
            if (find(next_) == nullptr) {
                live_.push_back({next_, hwnd});
                return next_;
            }
        }
        return 0;
    }
    HWND* find(HDC dc) {
        for (auto& [handle, hwnd] : live_) {
            if (handle == dc) {
                return &hwnd;
            }
        }
        return nullptr;
    }
    bool erase(HDC dc) {
        auto at = std::find_if(live_.begin(), live_.end(), [dc](const std::pair<HDC, HWND>& entry) {
            return entry.first == dc;
        });
        if (at == live_.end()) {
            return false;
        }
        live_.erase(at);
        return true;
    }

  private:
    std::vector<std::pair<HDC, HWND>> live_;
    HDC next_ = 0;
};

struct PaintingState {
    HandleTable<GdiObject> objects;
    ContextTable contexts;
    std::map<HWND, std::vector<Fill>> fills;
    // 0 until GetStockObject is first asked for the font.
    HFONT systemFont = 0;
};

// Inlined: a pane that takes text line by line paints its focus strip as often.
[[gnu::always_inline]] inline PaintingState& state() {
    static PaintingState instance;
    return instance;
}

// The VGA palette, in the order of display::Color.
constexpr std::array<COLORREF, 16> PALETTE = {
    RGB(0, 0, 0),     RGB(170, 0, 0),    RGB(0, 170, 0),    RGB(170, 85, 0),
    RGB(0, 0, 170),   RGB(170, 0, 170),  RGB(0, 170, 170),  RGB(170, 170, 170),
    RGB(85, 85, 85),  RGB(255, 85, 85),  RGB(85, 255, 85),  RGB(255, 255, 85),
    RGB(85, 85, 255), RGB(255, 85, 255), RGB(85, 255, 255), RGB(255, 255, 255),
};

// Shift 0 gives red, 8 green and 16 blue, the packing RGB() uses.
int channel(COLORREF color, int shift) {
    return static_cast<int>((color >> shift) & 0xFF);
}

// Takes the smallest sum of squared channel differences; on a tie the earlier entry stays.
// RGB(128, 128, 128) is 3 * 42 * 42 = 5292 from entry 7 and 3 * 43 * 43 = 5547 from entry 8, so it
// becomes 7. The index is cast straight to Color, so the palette must keep that enum's order.
Color nearest_color(COLORREF color) {
    size_t best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < PALETTE.size(); ++i) {
        int distance = 0;
        for (int shift : {0, 8, 16}) {
            int d = channel(color, shift) - channel(PALETTE[i], shift);
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<Color>(best);
}

// Equal rectangles count as covered, so painting the same area again replaces the earlier fill.
bool covers(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Rounds to the nearest cell edge, halves upwards. The negative branch keeps the division a floor
// left of or above the screen, where plain division would go towards zero: with cells of 9, 4
// gives 0, 5 gives 1 and -5 gives -1.
int round_to_cells(LONG pixels, int cell) {
    LONG shifted = pixels + cell / 2;
    return static_cast<int>(shifted >= 0 ? shifted / cell : -((-shifted + cell - 1) / cell));
}

int floor_to_cells(LONG pixels, int cell) {
    return static_cast<int>(pixels >= 0 ? pixels / cell : -((-pixels + cell - 1) / cell));
}

// One axis of a fill in cells: the rounded edges, or the cell of the centre when they meet.
std::pair<int, int> cell_span(LONG from, LONG to, int cell) {
    // Edges are rounded one by one, so two fills that share a pixel edge also share a cell edge,
    // with no gap or overlap.
    int first = round_to_cells(from, cell);
    int last = round_to_cells(to, cell);
    if (last > first) {
        return {first, last};
    }
    // With cells of 16, pixels 26 to 30 both round to edge 2, but the centre 28 lies in cell 1, so
    // the span is {1, 2}.
    int centre = floor_to_cells((from + to) / 2, cell);
    return {centre, centre + 1};
}

// Whether the cells would hide text of a shown child (a child's client area; its border may be
// covered, as the strip between two panes covers one).
bool hides_child_text(HWND hwnd, const display::CellRect& cells) {
    Window* window = find_window(hwnd);
    // With WS_CLIPCHILDREN the children are drawn after the fills, so a fill can't hide them.
    if (window == nullptr || (window->style & WS_CLIPCHILDREN)) {
        return false;
    }
    return std::any_of(window->children.begin(), window->children.end(), [&](HWND child) {
        return is_shown(child) && !client_cells(child).intersect(cells).empty();
    });
}

// A fill thinner than a cell on an axis gets the cell holding its centre there, or, when that
// would hide a child's text, the nearer neighbour that does not.
display::CellRect fill_cells(HWND hwnd, const RECT& client, const RECT& rect) {
    auto [left, right] = cell_span(client.left + rect.left, client.left + rect.right, CELL_WIDTH);
    auto [top, bottom] = cell_span(client.top + rect.top, client.top + rect.bottom, CELL_HEIGHT);
    display::CellRect cells{left, top, right, bottom};
    // Thinness is worked out again from the edges because the span alone doesn't tell: 20 to 24
    // and 26 to 30 both give {1, 2} with cells of 16, but only the second is thin.
    bool thinRows = round_to_cells(client.top + rect.bottom, CELL_HEIGHT) <=
                    round_to_cells(client.top + rect.top, CELL_HEIGHT);
    bool thinColumns = round_to_cells(client.left + rect.right, CELL_WIDTH) <=
                       round_to_cells(client.left + rect.left, CELL_WIDTH);
    if ((!thinRows && !thinColumns) || !hides_child_text(hwnd, cells)) {
        return cells;
    }
    // The cell above or to the left is tried first, then the one below or to the right. A fill
    // thin on both axes moves by rows only.
    for (int step : {-1, 1}) {
        display::CellRect moved = cells;
        if (thinRows) {
            moved.top += step;
            moved.bottom += step;
        } else {
            moved.left += step;
            moved.right += step;
        }
        if (!hides_child_text(hwnd, moved)) {
            return moved;
        }
    }
    // Both neighbours would hide text too, so the fill stays at its centre.
    return cells;
}

}  // namespace

void draw_fills(HWND hwnd, display::Canvas& canvas) {
    auto at = state().fills.find(hwnd);
    if (at == state().fills.end()) {
        return;
    }
    // Looked up at each drawing, so fills kept in client coordinates follow a window that moves.
    RECT client = client_screen_rect(hwnd);
    for (const Fill& fill : at->second) {
        // FillRect keeps empty rectangles too; without this check cell_span would widen them to a
        // visible cell.
        if (fill.rect.right <= fill.rect.left || fill.rect.bottom <= fill.rect.top) {
            continue;
        }
        canvas.fill(fill_cells(hwnd, client, fill.rect), U' ',
                    display::Style{fill.color, fill.color, display::ATTR_NONE});
    }
}

void forget_fills(HWND hwnd) {
    if (state().fills.erase(hwnd) != 0) {
        request_redraw();
    }
}

// Handles, fills and the cached system font go together; a font handle kept past its table would
// name nothing.
void reset_painting() {
    state() = PaintingState{};
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

HDC GetDC(HWND hwnd) {
    return IsWindow(hwnd) ? state().contexts.insert(hwnd) : 0;
}

// Only the context handle counts; the window argument is ignored.
int ReleaseDC(HWND, HDC dc) {
    return state().contexts.erase(dc) ? 1 : 0;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    PaintingState& s = state();
    HWND* hwnd = s.contexts.find(dc);
    GdiObject* object = s.objects.find(brush);
    if (hwnd == nullptr || rect == nullptr || object == nullptr ||
        !std::holds_alternative<Brush>(*object) || !IsWindow(*hwnd)) {
        return 0;
    }
    std::vector<Fill>& fills = s.fills[*hwnd];
    const Color color = std::get<Brush>(*object).shown;
    // The same fill over the last one changes nothing on the screen (a pane that paints its
    // window's strip on every WM_PAINT does so once for each line it gets).
    if (!fills.empty() && fills.back().color == color && covers(fills.back().rect, *rect) &&
        covers(*rect, fills.back().rect)) {
        return 1;
    }
    std::erase_if(fills, [&](const Fill& fill) { return covers(*rect, fill.rect); });
    if (fills.size() >= MAX_FILLS) {
        fills.erase(fills.begin());
    }
    fills.push_back({*rect, color});
    request_redraw();
    return 1;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return state().objects.insert(Brush{color, nearest_color(color)});
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (font == nullptr) {
        return 0;
    }
    Font made{*font, false};
    // The caller may have filled all 32 bytes; the last one is overwritten so that font_face
    // returns a terminated string.
    made.font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return state().objects.insert(made);
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* found = state().objects.find(object);
    if (found == nullptr) {
        return FALSE;
    }
    if (auto* font = std::get_if<Font>(found); font != nullptr && font->stock) {
        return TRUE;
    }
    state().objects.erase(object);
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    PaintingState& s = state();
    if (index != SYSTEM_FONT) {
        return 0;
    }
    // Made once and then shared, so each call returns the same handle until reset_painting.
    if (s.systemFont == 0) {
        LOGFONT system{};
        system.lfHeight = 16;
        system.lfWidth = 9;
        system.lfWeight = FW_BOLD;
        std::strcpy(system.lfFaceName, "System");
        s.systemFont = s.objects.insert(Font{system, true});
    }
    return s.systemFont;
}

namespace zirt::platform {

COLORREF brush_color(HBRUSH brush) {
    GdiObject* object = state().objects.find(brush);
    auto* found = object != nullptr ? std::get_if<Brush>(object) : nullptr;
    return found != nullptr ? found->color : 0;
}

// The pointer leads into the kept font, so it must not be used after the font is deleted.
const char* font_face(HFONT font) {
    GdiObject* object = state().objects.find(font);
    auto* found = object != nullptr ? std::get_if<Font>(object) : nullptr;
    return found != nullptr ? found->font.lfFaceName : nullptr;
}

// The system font sits in the same table once made, hence the one taken off.
unsigned live_gdi_objects() {
    unsigned count = static_cast<unsigned>(state().objects.size());
    return state().systemFont != 0 ? count - 1 : count;
}

}  // namespace zirt::platform
