// MessageBox: a dialog laid out in cells from the text, run through the modal loop.
#include "platform/user/message_box.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/display/backend.h"
#include "platform/kernel/instances.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/input.h"
#include "platform/user/label_text.h"

namespace zirt::platform::user {
namespace {

struct Button {
    int id;
    const char* label;
};

// The first count slots hold buttons, left to right; the others are zeroed and have a null label,
// so every loop over them must stop at count.
struct ButtonSet {
    UINT style;
    std::array<Button, 3> buttons;
    int count;
};

// The OK set must stay first, because button_set falls back to the first entry.
constexpr ButtonSet BUTTON_SETS[] = {
    {MB_OK, {{{IDOK, "OK"}}}, 1},
    {MB_OKCANCEL, {{{IDOK, "OK"}, {IDCANCEL, "Cancel"}}}, 2},
    {MB_YESNO, {{{IDYES, "&Yes"}, {IDNO, "&No"}}}, 2},
    {MB_YESNOCANCEL, {{{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}}, 3},
};

struct IconGlyph {
    UINT style;
    const char* glyph;
};

constexpr IconGlyph ICONS[] = {
    {MB_ICONHAND, "X"},
    {MB_ICONQUESTION, "?"},
    {MB_ICONEXCLAMATION, "!"},
    {MB_ICONASTERISK, "i"},
};

constexpr int BUTTON_GAP = 2;
constexpr int MARGIN = 2;      // columns left and right of the contents
constexpr int ICON_WIDTH = 3;  // the icon and the blanks after it

// Looks only at the low four bits: 0x0124 gives 4, the Yes/No set, whatever icon or default button
// is asked for. An unlisted value such as 2 gets OK alone.
const ButtonSet& button_set(UINT style) {
    for (const ButtonSet& set : BUTTON_SETS) {
        if (set.style == (style & 0x000F)) {
            return set;
        }
    }
    return BUTTON_SETS[0];
}

// Compares bits 4 to 7 only. Null means no icon, and lay_out then reserves no columns for one.
const char* icon_glyph(UINT style) {
    for (const IconGlyph& icon : ICONS) {
        if (icon.style == (style & 0x00F0)) {
            return icon.glyph;
        }
    }
    return nullptr;
}

// The answer for Escape and for closing the box.
int escape_answer(const ButtonSet& set) {
    // Cancel returns at once while No is only remembered, so Cancel wins even though it stands
    // after No in the three-button set.
    int answer = IDOK;
    for (int i = 0; i < set.count; ++i) {
        if (set.buttons[i].id == IDCANCEL) {
            return IDCANCEL;
        }
        if (set.buttons[i].id == IDNO) {
            answer = IDNO;
        }
    }
    return answer;
}

// Everything in cells; the template wants dialog units (4 per column, 8 per row).
short columns_to_units(int columns) {
    // The result must fit a short, so 8191 columns is the most this can carry.
    return static_cast<short>(columns * 4);
}

short rows_to_units(int rows) {
    return static_cast<short>(rows * 8);
}

// lay_out leaves dialog.items empty; MessageBox fills it from items before the dialog is created.
struct Layout {
    std::vector<DialogItemTemplate> items;
    DialogTemplate dialog{};
    int defaultId = IDOK;
};

void add_item(Layout& layout, int id, const char* className, const char* text, int column, int row,
              int columns, int rows, DWORD style) {
    layout.items.push_back({id, className, text, columns_to_units(column), rows_to_units(row),
                            columns_to_units(columns), rows_to_units(rows),
                            WS_CHILD | WS_VISIBLE | style});
}

// All buttons of a set share one width, the widest label plus 6 and at least 8: OK alone gives 8,
// OK and Cancel give 12.
int button_width(const ButtonSet& set) {
    int widest = 0;
    for (int i = 0; i < set.count; ++i) {
        widest = std::max(widest, measure_label(set.buttons[i].label, 1000, true).columns);
    }
    return std::max(widest + 6, 8);
}

void add_buttons(Layout& layout, const ButtonSet& set, int row, int clientWidth, UINT style) {
    int width = button_width(set);
    int total = set.count * width + (set.count - 1) * BUTTON_GAP;
    // OK and Cancel take 2 * 12 + 2 = 26 columns, so in a client area of 40 they start at columns
    // 7 and 21. A row wider than the client area starts at 0.
    int column = std::max((clientWidth - total) / 2, 0);
    // Bits 8 and 9 hold the index, capped at the last button: MB_DEFBUTTON3 with Yes/No gives
    // min(2, 1) = 1, which is No.
    int defaultIndex = std::min(static_cast<int>((style >> 8) & 0x3), set.count - 1);
    layout.defaultId = set.buttons[defaultIndex].id;
    for (int i = 0; i < set.count; ++i) {
        DWORD kind = i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        add_item(layout, set.buttons[i].id, "BUTTON", set.buttons[i].label, column, row, width, 1,
                 WS_TABSTOP | kind);
        column += width + BUTTON_GAP;
    }
}

// Client area: a blank row, the text rows, a blank row, the buttons; all centred on the screen.
Layout lay_out(const char* text, const char* caption, UINT style) {
    display::CellSize screen = display::backend().screen_size();
    const ButtonSet& set = button_set(style);
    const char* icon = icon_glyph(style);
    int iconWidth = icon != nullptr ? ICON_WIDTH : 0;
    // An 80-column screen gives 50. At 20 columns the inner max raises the upper bound from 12 to
    // 16, since std::clamp needs it no lower than the lower bound.
    int limit = std::clamp(screen.columns * 5 / 8, 16, std::max(screen.columns - 8, 16));
    LabelExtent extent = measure_label(text, limit - iconWidth, false);
    // Empty text still gets a row. The 5 rows held back are the three other client rows and two
    // for the frame, so 24 screen rows leave 19 for text.
    int textRows = std::clamp(extent.rows, 1, std::max(screen.rows - 5, 1));
    // Must stay the same sum as in add_buttons, or the box may be too narrow for its buttons.
    int buttons = set.count * button_width(set) + (set.count - 1) * BUTTON_GAP;
    int captionWidth = measure_label(caption, 1000, false).columns + 4;
    int clientWidth = std::max({iconWidth + extent.columns, buttons, captionWidth}) + 2 * MARGIN;
    clientWidth = std::min(clientWidth, std::max(screen.columns - 2, 1));
    int clientHeight = textRows + 3;

    Layout layout;
    if (icon != nullptr) {
        add_item(layout, IDC_STATIC, "STATIC", icon, MARGIN, 1, 1, 1, SS_NOPREFIX);
    }
    // SS_NOPREFIX shows "&" as itself, matching the measurement above, which was made with false.
    add_item(layout, IDC_STATIC, "STATIC", text, MARGIN + iconWidth, 1, extent.columns, textRows,
             SS_LEFT | SS_NOPREFIX);
    add_buttons(layout, set, textRows + 2, clientWidth, style);
    // The 2 stands for the frame's two sides and the final 1 steps past its near side: a client
    // width of 40 on 80 columns gives 19 + 1 = 20.
    int column = std::max((screen.columns - clientWidth - 2) / 2, 0) + 1;
    int row = std::max((screen.rows - clientHeight - 2) / 2, 0) + 1;
    layout.dialog = {nullptr,
                     WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_ABSALIGN,
                     caption,
                     columns_to_units(column),
                     rows_to_units(row),
                     columns_to_units(clientWidth),
                     rows_to_units(clientHeight),
                     {}};
    return layout;
}

// DWL_USER holds the answer for Escape. The focus starts on the default button.
BOOL message_box_proc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLong(box, DWL_USER, LOWORD(lParam));
            // FALSE tells the dialog code that the focus is already set, so it must not move it to
            // the first control.
            SetFocus(GetDlgItem(box, HIWORD(lParam)));
            return FALSE;
        case WM_COMMAND:
            // IDCANCEL is swapped for the stored answer, so a Yes/No box returns IDNO. Where a
            // Cancel button exists the stored answer is IDCANCEL itself, and the swap changes
            // nothing.
            EndDialog(box, wParam == IDCANCEL ? static_cast<int>(GetWindowLong(box, DWL_USER))
                                              : static_cast<int>(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    Layout layout =
        lay_out(text != nullptr ? text : "", caption != nullptr ? caption : "Error", style);
    layout.dialog.items = layout.items;
    auto escape = static_cast<WORD>(escape_answer(button_set(style)));
    HWND topLevel = top_level_window(owner);
    ModalScope scope(topLevel, (style & MB_TASKMODAL) != 0);
    // The low word carries the Escape answer and the high word the button to focus; WM_INITDIALOG
    // unpacks them in that order, so both places must change together.
    HWND box =
        create_dialog(layout.dialog, zirt::platform::program_instance(), topLevel, message_box_proc,
                      MAKELONG(escape, static_cast<WORD>(layout.defaultId)), true);
    if (box == 0) {
        return 0;
    }
    int answer = run_modal_loop(box, 0);
    scope.close(box);
    return answer;
}
