// The EDIT control's window procedure: messages and keys mapped onto the document (edit_text.h)
// and its view (edit_layout.h). The state lives behind extra slot 0 from WM_NCCREATE to
// WM_NCDESTROY; every handler looks it up again, since a notification sent to the parent may
// destroy the control.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard_store.h"
#include "platform/user/controls.h"
#include "platform/user/edit_layout.h"
#include "platform/user/edit_text.h"
#include "platform/user/input.h"
#include "platform/user/looks.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

constexpr int STATE_SLOT = 0;
// A wheel message moves the view this many rows whatever its delta; just the sign of the delta is
// read.
constexpr int WHEEL_ROWS = 3;

// Everything one EDIT window keeps between messages. The layout is constructed from the text, so
// `text` must stay declared before `layout`: members are initialised in the order of their
// declaration.
struct EditControl {
    EditText text;
    EditLayout layout;
    // True from a single click until the button is released; mouse moves extend the selection just
    // in that time.
    bool dragging = false;
    // The client area in cells, as of the count of geometry changes beside it.
    display::CellRect cells{};
    unsigned long cellsAt = 0;
    // Needed beside cellsAt, because a fresh cellsAt of 0 may equal the current count of geometry
    // changes and would then pass for a measured area.
    bool hasCells = false;

    explicit EditControl(DWORD style)
        : text((style & ES_MULTILINE) != 0),
          layout(text, (style & ES_MULTILINE) && !(style & ES_AUTOHSCROLL),
                 (style & ES_PASSWORD) != 0) {}
};

// Null before WM_NCCREATE has stored the state and after WM_NCDESTROY has cleared the slot. A
// pointer taken before a call that may send a notification has to be fetched again afterwards.
EditControl* control_of(HWND hwnd) {
    return reinterpret_cast<EditControl*>(GetWindowLong(hwnd, STATE_SLOT));
}

DWORD style_of(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

// Sends WM_COMMAND with the control's id in wParam, and the window and the code in lParam. The
// parent handles it before this returns and may destroy the control, so callers do it as their
// last step and do not touch their EditControl afterwards.
void notify(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (parent != 0 && (style_of(hwnd) & WS_CHILD)) {
        SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                    MAKELPARAM(hwnd, code));
    }
}

// The view follows the client area as drawn, in cells. Working that out climbs the chain of
// parents, so it is done again only after some window's geometry changed.
void fit_view(HWND hwnd, EditControl& edit) {
    if (!edit.hasCells || edit.cellsAt != geometryChanges) {
        edit.cells = client_cells(hwnd);
        edit.cellsAt = geometryChanges;
        edit.hasCells = true;
    }
    const display::CellRect& cells = edit.cells;
    // An area whose edges have crossed counts as empty, so the layout never gets a negative size.
    int columns = std::max(cells.right - cells.left, 0);
    int rows = std::max(cells.bottom - cells.top, 0);
    // A control that only moved has new cells but the same size, and its layout is left as it is.
    if (columns != edit.layout.columns() || rows != edit.layout.rows()) {
        edit.layout.resize(columns, rows);
    }
}

// After an edit: the caret into view, the screen redrawn, the parent told.
void after_edit(HWND hwnd, EditStatus status) {
    // The state is used up to here and not after the notification below. Other statuses than
    // Changed and Full still scroll and redraw, but tell the parent nothing.
    if (EditControl* edit = control_of(hwnd)) {
        edit->layout.scroll_to_caret();
        invalidate_window(hwnd);
    }
    if (status == EditStatus::Changed) {
        notify(hwnd, EN_CHANGE);
    } else if (status == EditStatus::Full) {
        notify(hwnd, EN_MAXTEXT);
    }
}

// Applies ES_UPPERCASE or ES_LOWERCASE byte by byte to typed and pasted text; with both styles
// set, upper case wins. WM_SETTEXT and EM_REPLACESEL do not come through here and keep their text
// as given.
std::string case_folded(HWND hwnd, std::string bytes) {
    DWORD style = style_of(hwnd);
    for (char& byte : bytes) {
        // toupper and tolower are undefined for negative values other than EOF, which a byte above
        // 0x7F would be where char is signed.
        auto value = static_cast<unsigned char>(byte);
        if (style & ES_UPPERCASE) {
            byte = static_cast<char>(std::toupper(value));
        } else if (style & ES_LOWERCASE) {
            byte = static_cast<char>(std::tolower(value));
        }
    }
    return bytes;
}

void copy_selection(HWND hwnd, EditControl& edit) {
    // Without a selection the clipboard keeps what it held, rather than being emptied.
    if (edit.text.has_selection() && !(style_of(hwnd) & ES_PASSWORD)) {
        // The clipboard gets a string of its own, so a cut may erase the selection right after
        // this.
        store_clipboard_text(std::string(edit.text.selected_text()));
    }
}

void paste(HWND hwnd, EditControl& edit) {
    std::optional<std::string> text = stored_clipboard_text();
    // With nothing on the clipboard the selection stays and no notification is sent.
    if (text) {
        after_edit(hwnd, edit.text.type(case_folded(hwnd, *text)));
    }
}

// Handles WM_CHAR. Ctrl+letter arrives as the letter's place in the alphabet, so Ctrl+C is 3 and
// Ctrl+V is 22.
LRESULT on_char(HWND hwnd, EditControl& edit, WPARAM character) {
    bool multiline = edit.text.multiline();
    switch (character) {
        case 3:  // Ctrl+C
            copy_selection(hwnd, edit);
            return 0;
        case 22:  // Ctrl+V
            paste(hwnd, edit);
            return 0;
        case 24:  // Ctrl+X
            copy_selection(hwnd, edit);
            // Nothing was copied from a masked field, so its text is kept here as well.
            if (!(style_of(hwnd) & ES_PASSWORD)) {
                // Typing an empty string puts nothing in the place of the selection, which is how
                // this file deletes one.
                after_edit(hwnd, edit.text.type(""));
            }
            return 0;
        case 1:  // Ctrl+A
            edit.text.select(0, edit.text.length());
            invalidate_window(hwnd);
            return 0;
        case '\b':
            after_edit(hwnd, edit.text.backspace());
            return 0;
        case '\r':
            // A line break is stored as two bytes, CR and LF. A single-line field swallows Enter
            // and Tab without a change.
            if (multiline) {
                after_edit(hwnd, edit.text.type("\r\n"));
            }
            return 0;
        case '\t':
            if (multiline) {
                after_edit(hwnd, edit.text.type("\t"));
            }
            return 0;
        default:
            break;
    }
    // Drops the control codes not handled above, such as 27 for Escape, and whatever does not fit
    // into one byte. 0xE4, for one, passes and is typed as a single byte.
    if (character < 0x20 || character > 0xFF) {
        return 0;
    }
    std::string typed(1, static_cast<char>(character));
    after_edit(hwnd, edit.text.type(case_folded(hwnd, typed)));
    return 0;
}

// Maps a key to a caret movement; false, with `move` untouched, for a key that moves nothing. Ctrl
// changes Left, Right, Home and End, while Up, Down and the page keys ignore it.
bool key_move(WPARAM key, bool ctrl, CaretMove* move) {
    switch (key) {
        case VK_LEFT:
            *move = ctrl ? CaretMove::WordLeft : CaretMove::Left;
            return true;
        case VK_RIGHT:
            *move = ctrl ? CaretMove::WordRight : CaretMove::Right;
            return true;
        case VK_UP:
            *move = CaretMove::Up;
            return true;
        case VK_DOWN:
            *move = CaretMove::Down;
            return true;
        case VK_HOME:
            *move = ctrl ? CaretMove::TextStart : CaretMove::Home;
            return true;
        case VK_END:
            *move = ctrl ? CaretMove::TextEnd : CaretMove::End;
            return true;
        case VK_PRIOR:
            *move = CaretMove::PageUp;
            return true;
        case VK_NEXT:
            *move = CaretMove::PageDown;
            return true;
        default:
            return false;
    }
}

LRESULT on_key_down(HWND hwnd, EditControl& edit, WPARAM key) {
    // GetKeyState sets the top bit of its result while the key is down, which makes the value
    // negative.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    CaretMove move{};
    if (key_move(key, ctrl, &move)) {
        // The caret moves through rows and pages of the view, so the layout must have the current
        // size first.
        fit_view(hwnd, edit);
        edit.layout.move_caret(move, shift);
        invalidate_window(hwnd);
        return 0;
    }
    if (key == VK_DELETE) {
        if (shift) {  // Shift+Delete cuts
            copy_selection(hwnd, edit);
            after_edit(hwnd, edit.text.type(""));
        } else {
            after_edit(hwnd, edit.text.erase_forward());
        }
    } else if (key == VK_INSERT && ctrl) {
        // With Ctrl and Shift both held Insert copies, since this branch is tested before the
        // paste.
        copy_selection(hwnd, edit);
    } else if (key == VK_INSERT && shift) {
        paste(hwnd, edit);
    }
    return 0;
}

// Mouse positions are client pixels; the view counts cells.
std::size_t position_under(HWND hwnd, EditControl& edit, LPARAM lParam) {
    // The words are read as signed: while the mouse is captured, a drag can go left of or above
    // the client area, where the coordinates are negative.
    auto x = static_cast<std::int16_t>(LOWORD(lParam));
    auto y = static_cast<std::int16_t>(HIWORD(lParam));
    // Division rounds towards zero, so an x of -3 would land in column 0 with any cell wider than
    // 3 pixels. Negative positions are therefore turned into -1 beforehand.
    int column = x < 0 ? -1 : x / CELL_WIDTH;
    int row = y < 0 ? -1 : y / CELL_HEIGHT;
    fit_view(hwnd, edit);
    return edit.layout.hit_test(column, row);
}

LRESULT on_mouse(HWND hwnd, EditControl& edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        // Moving the focus makes this control send EN_SETFOCUS, and the parent may destroy it in
        // answer. From here on `alive` is used and not `edit`, which may point to freed memory.
        SetFocus(hwnd);
        EditControl* alive = control_of(hwnd);
        if (alive == nullptr) {
            return 0;
        }
        std::size_t at = position_under(hwnd, *alive, lParam);
        if (message == WM_LBUTTONDBLCLK) {
            // A double click selects from the start of the word to the next one. The search back
            // begins one past the clicked byte, so a click on a word's first byte finds that word
            // and not the one before it.
            alive->text.select(alive->text.previous_word(at + 1), alive->text.next_word(at));
        } else {
            // With Shift the old anchor stays and the selection reaches to the click; without it
            // both ends are the click, which leaves an empty selection there.
            alive->text.select((wParam & MK_SHIFT) ? alive->text.anchor() : at, at);
            alive->dragging = true;
            // Capture brings the moves and the release here even when the mouse has left the
            // window; without it `dragging` could stay set.
            SetCapture(hwnd);
        }
        invalidate_window(hwnd);
    } else if (message == WM_MOUSEMOVE && edit.dragging) {
        edit.text.select(edit.text.anchor(), position_under(hwnd, edit, lParam));
        // Keeps the moving end in view, so dragging past an edge scrolls the text.
        edit.layout.scroll_to_caret();
        invalidate_window(hwnd);
    } else if (message == WM_LBUTTONUP && edit.dragging) {
        // A release that ends no drag, such as the one after a double click, does not get here and
        // leaves the capture alone.
        edit.dragging = false;
        ReleaseCapture();
    }
    return 0;
}

// EM_GETLINE: the buffer's first word holds its size; the line is copied without a terminator.
LRESULT get_line(const EditText& text, WPARAM line, LPARAM buffer) {
    auto* out = reinterpret_cast<char*>(buffer);
    if (out == nullptr) {
        return 0;
    }
    WORD size = 0;
    // Copied bytewise, because a char buffer need not be aligned for a WORD.
    std::memcpy(&size, out, sizeof size);
    std::string_view bytes = text.line_text(line == 0xFFFF ? -1 : static_cast<int>(line));
    // With a size of 10 and a line of 25 bytes, 10 bytes are copied. They overwrite the size word,
    // which is why it is read first; a caller must go by the returned count.
    std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(size));
    std::memcpy(out, bytes.data(), count);
    return static_cast<LRESULT>(count);
}

// Only 0xFFFF stands for -1. Other values stay unsigned, so 40000 remains position 40000, where a
// cast to a signed 16-bit type would make it negative.
long signed_word(WORD value) {
    return value == 0xFFFF ? -1 : static_cast<long>(value);
}

// Any character masks the text (shown as '*' whatever it is) and makes the control ES_PASSWORD,
// which also keeps its text from the clipboard; 0 shows the text again.
void set_password_char(HWND hwnd, EditControl& edit, WPARAM character) {
    DWORD style = style_of(hwnd);
    style = character != 0 ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
    // The style and the layout's flag must change together: copy_selection goes by the style, the
    // drawing by the layout.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
    edit.layout.set_password(character != 0);
    fit_view(hwnd, edit);
    edit.layout.scroll_to_caret();
    invalidate_window(hwnd);
}

// EM_SETSEL packs start and end in lParam's words; wParam 1 leaves the view where it is.
LRESULT set_selection(HWND hwnd, EditControl& edit, WPARAM noScroll, LPARAM lParam) {
    // An lParam of MAKELONG(0, 0xFFFF) reaches the document as 0 and -1.
    edit.text.set_selection(signed_word(LOWORD(lParam)), signed_word(HIWORD(lParam)));
    if (noScroll == 0) {
        // scroll_to_caret works with the layout's size, so that is brought up to date first.
        fit_view(hwnd, edit);
        edit.layout.scroll_to_caret();
    }
    invalidate_window(hwnd);
    return 0;
}

// EM_EXGETTEXTRANGE.
LRESULT text_range(const EditText& text, const EditTextRange* range) {
    if (range == nullptr || range->buffer == nullptr) {
        return 0;
    }
    const std::size_t length = text.length();
    // Cuts a position to the text: with 10 bytes, -5 becomes 0 and 99 becomes 10.
    const auto cut = [length](LONG offset) {
        return offset < 0 ? 0 : std::min(static_cast<std::size_t>(offset), length);
    };
    const std::size_t start = cut(range->start);
    // A range that runs backwards becomes empty: 8 to 3 turns into 8 to 8, and the buffer gets
    // just the terminator. Without this the subtraction below would wrap to a huge count.
    const std::size_t end = std::max(start, cut(range->end));
    std::memcpy(range->buffer, text.text().data() + start, end - start);
    range->buffer[end - start] = '\0';
    return static_cast<LRESULT>(end - start);
}

// Folds A to Z alone, independent of the locale; other bytes, those above 0x7F included, must
// match exactly.
char folded(char byte, bool matchCase) {
    return matchCase || byte < 'A' || byte > 'Z' ? byte : static_cast<char>(byte - 'A' + 'a');
}

// The caller makes sure that `at` plus the wanted length stays within the text; nothing is checked
// here.
bool matches_at(std::string_view bytes, std::size_t at, std::string_view wanted, bool matchCase) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (folded(bytes[at + i], matchCase) != folded(wanted[i], matchCase)) {
            return false;
        }
    }
    return true;
}

// EM_EXFINDTEXT: the string's own search when case matters, else a plain scan from `from`.
LRESULT find_text(const EditText& text, WPARAM flags, const EditFindText* find) {
    if (find == nullptr || find->text == nullptr || find->text[0] == '\0') {
        return -1;
    }
    const std::string_view bytes = text.text();
    const std::string_view wanted = find->text;
    const bool matchCase = (flags & EDIT_FIND_MATCHCASE) != 0;
    // Must come before the subtraction below, which is unsigned and would wrap.
    if (wanted.size() > bytes.size()) {
        return -1;
    }
    // The last position where a match can begin: 10 bytes of text and 3 wanted give 7.
    const std::size_t last = bytes.size() - wanted.size();
    // A negative position counts as 0: downwards the whole text is searched, upwards nothing lies
    // before it.
    const std::size_t from = find->from < 0 ? 0 : static_cast<std::size_t>(find->from);
    if (flags & EDIT_FIND_DOWN) {
        if (matchCase) {
            const std::size_t at = from <= bytes.size() ? bytes.find(wanted, from) : bytes.npos;
            return at == bytes.npos ? -1 : static_cast<LRESULT>(at);
        }
        for (std::size_t at = from; at <= last; ++at) {
            if (matches_at(bytes, at, wanted, false)) {
                return static_cast<LRESULT>(at);
            }
        }
        return -1;
    }
    // One past the highest position allowed for a match upwards. With `last` at 7, a `from` of 5
    // allows 4 and below, and a `from` of 100 is cut to 8, which allows 7 and below.
    const std::size_t before = std::min(from, last + 1);
    if (matchCase) {
        // rfind includes the position it is given, hence the - 1. For 0 that would wrap to the
        // largest value and search the whole text, so 0 is handled apart.
        const std::size_t at = before > 0 ? bytes.rfind(wanted, before - 1) : bytes.npos;
        return at == bytes.npos ? -1 : static_cast<LRESULT>(at);
    }
    // Tests before it decrements, so the body sees before - 1 down to 0 and the unsigned index is
    // never used after wrapping.
    for (std::size_t at = before; at-- > 0;) {
        if (matches_at(bytes, at, wanted, false)) {
            return static_cast<LRESULT>(at);
        }
    }
    return -1;
}

// Our 32-bit extensions of the selection, line and limit messages (controls.h).
LRESULT extended_message(HWND hwnd, EditControl& edit, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case EM_EXGETSEL:
            if (auto* range = reinterpret_cast<EditRange*>(lParam)) {
                range->start = static_cast<LONG>(edit.text.selection_start());
                range->end = static_cast<LONG>(edit.text.selection_end());
            }
            return 0;
        case EM_EXSETSEL:
            if (const auto* range = reinterpret_cast<const EditRange*>(lParam)) {
                edit.text.set_selection(range->start, range->end);
                if (wParam == 0) {
                    fit_view(hwnd, edit);
                    edit.layout.scroll_to_caret();
                }
                invalidate_window(hwnd);
            }
            return 0;
        case EM_EXLINEFROMCHAR:
            return edit.text.line_from_char(static_cast<long>(lParam));
        case EM_EXLINEINDEX:
            // lParam can be wider than an int; cutting such a number down would name some other
            // line, so it is answered as a line that does not exist.
            if (lParam > INT_MAX) {
                return -1;
            }
            return edit.text.line_index(lParam < 0 ? -1 : static_cast<int>(lParam));
        case EM_EXGETTEXTRANGE:
            return text_range(edit.text, reinterpret_cast<const EditTextRange*>(lParam));
        case EM_EXFINDTEXT:
            return find_text(edit.text, wParam, reinterpret_cast<const EditFindText*>(lParam));
        // edit_proc sends just its listed messages here, and this is the one left over. A message
        // added to that list needs a case of its own, or it would set the limit.
        default:  // EM_EXLIMITTEXT
            // Zero and negative values both ask for the largest limit.
            edit.text.set_large_limit(lParam > 0 ? static_cast<std::size_t>(lParam) : 0);
            return 0;
    }
}

void scroll_request(HWND hwnd, EditControl& edit, WPARAM request) {
    fit_view(hwnd, edit);
    // A page is one row less than the view, so that one row stays visible as a guide: 24 rows
    // scroll by 23. The lower bound of 1 keeps a view of one row or none moving.
    int page = std::max(edit.layout.rows() - 1, 1);
    switch (request) {
        case SB_LINEUP:
            edit.layout.scroll_rows(-1);
            break;
        case SB_LINEDOWN:
            edit.layout.scroll_rows(1);
            break;
        case SB_PAGEUP:
            edit.layout.scroll_rows(-page);
            break;
        case SB_PAGEDOWN:
            edit.layout.scroll_rows(page);
            break;
        // Other requests, such as thumb positions, change nothing and need no redraw.
        default:
            return;
    }
    invalidate_window(hwnd);
}

LRESULT on_create(HWND hwnd, LPARAM lParam) {
    const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
    auto* edit = new EditControl(static_cast<DWORD>(create->style));
    // The window owns the state from here on; edit_proc deletes it at WM_NCDESTROY.
    SetWindowLong(hwnd, STATE_SLOT, reinterpret_cast<LONG_PTR>(edit));
    // A control made with a memory block as its instance keeps its text in that block: it may
    // hold as much as the block is large.
    DWORD block = GlobalSize(create->hInstance);
    // A size of 0 means that the instance is no memory block, and the document keeps the limit it
    // started with.
    if (block > 0) {
        // The limit has to be set before the initial text goes in, so that the text is measured
        // against the right one.
        edit->text.set_limit(block);
    }
    if (create->lpszName != nullptr) {
        edit->text.set_text(create->lpszName);
    }
    fit_view(hwnd, *edit);
    return TRUE;
}

LRESULT text_message(HWND hwnd, EditControl& edit, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: {
            auto* bytes = reinterpret_cast<const char*>(lParam);
            bool whole = edit.text.set_text(bytes != nullptr ? bytes : "");
            fit_view(hwnd, edit);
            edit.layout.scroll_to_caret();
            invalidate_window(hwnd);
            // The parent may destroy the control during this call; the answer was put into `whole`
            // beforehand, so `edit` is not needed any more.
            notify(hwnd, EN_CHANGE);
            return whole ? TRUE : FALSE;
        }
        case WM_GETTEXT:
            return copy_text_out(edit.text.text(), wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(edit.text.length());
        case EM_REPLACESEL: {
            auto* bytes = reinterpret_cast<const char*>(lParam);
            // after_edit scrolls to the caret without measuring the client area itself, so it is
            // measured here.
            fit_view(hwnd, edit);
            after_edit(hwnd, edit.text.replace_selection(bytes != nullptr ? bytes : ""));
            return 0;
        }
        default:
            return 0;
    }
}

LRESULT line_message(EditControl& edit, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case EM_GETSEL:
            // Each position keeps its low 16 bits: 70000 comes back as 4464. EM_EXGETSEL gives the
            // full values.
            return MAKELONG(static_cast<WORD>(edit.text.selection_start()),
                            static_cast<WORD>(edit.text.selection_end()));
        case EM_LINEFROMCHAR:
            return edit.text.line_from_char(signed_word(wParam));
        case EM_LINEINDEX:
            return edit.text.line_index(static_cast<int>(signed_word(wParam)));
        case EM_LINELENGTH:
            return edit.text.line_length(signed_word(wParam));
        case EM_GETLINECOUNT:
            return edit.text.line_count();
        case EM_GETLINE:
            return get_line(edit.text, wParam, lParam);
        case EM_GETFIRSTVISIBLELINE:
            return edit.layout.first_visible_line();
        case EM_GETMODIFY:
            return edit.text.modified() ? TRUE : FALSE;
        default:
            return 0;
    }
}

// EM_SETSTYLERUNS: a request without runs, or with a range outside the text, styles nothing.
LRESULT set_style_runs(HWND hwnd, EditControl& edit, LPARAM lParam) {
    const auto* request = reinterpret_cast<const EditStyleRuns*>(lParam);
    // A null `runs` with a count of 0 is a valid request and puts the whole range back into the
    // control's own style.
    if (request == nullptr || (request->runs == nullptr && request->count > 0)) {
        return 0;
    }
    // Negative ends are raised to 0 before the cast, which would otherwise turn them into huge
    // positions: -4 to 12 becomes 0 to 12.
    const auto start = static_cast<std::size_t>(std::max<LONG>(request->start, 0));
    const auto end = static_cast<std::size_t>(std::max<LONG>(request->end, 0));
    edit.text.set_styles(start, end, request->runs, request->count);
    invalidate_window(hwnd);
    return 0;
}

// In a dialog, a multi-line field takes every key but Escape, Tab and (without ES_WANTRETURN)
// Enter, which stay the dialog manager's; lParam is the key message it asks about, or null.
LRESULT dialog_code(HWND hwnd, const EditControl& edit, LPARAM lParam) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // A single-line field leaves Enter, Tab and Escape to the dialog manager whatever key is asked
    // about.
    if (!edit.text.multiline()) {
        return code;
    }
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    // Without a key message the question is a general one, and the answer below claims all keys.
    if (msg != nullptr && msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_ESCAPE || msg->wParam == VK_TAB ||
         (msg->wParam == VK_RETURN && !(style_of(hwnd) & ES_WANTRETURN)))) {
        return code;
    }
    return code | DLGC_WANTALLKEYS;
}

// Routes each message to its handler. Until WM_NCCREATE has made the state, and once WM_NCDESTROY
// has removed it, messages get the default handling alone. Handlers that may notify the parent
// come last in their case, as `edit` may be gone when they return.
LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // The state is made before the default handling, so that messages sent from there on find
        // it.
        on_create(hwnd, lParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    EditControl* edit = control_of(hwnd);
    if (edit == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case WM_NCDESTROY:
            // The slot is cleared before the delete, so a message arriving later finds null and
            // not a dangling pointer.
            SetWindowLong(hwnd, STATE_SLOT, 0);
            delete edit;
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
        case EM_REPLACESEL:
            return text_message(hwnd, *edit, message, wParam, lParam);
        case EM_GETSEL:
        case EM_LINEFROMCHAR:
        case EM_LINEINDEX:
        case EM_LINELENGTH:
        case EM_GETLINECOUNT:
        case EM_GETLINE:
        case EM_GETFIRSTVISIBLELINE:
        case EM_GETMODIFY:
            return line_message(*edit, message, wParam, lParam);
        case EM_SETSEL:
            return set_selection(hwnd, *edit, wParam, lParam);
        case EM_EXGETSEL:
        case EM_EXSETSEL:
        case EM_EXLINEFROMCHAR:
        case EM_EXLINEINDEX:
        case EM_EXLIMITTEXT:
        case EM_EXGETTEXTRANGE:
        case EM_EXFINDTEXT:
            return extended_message(hwnd, *edit, message, wParam, lParam);
        case EM_SETSTYLERUNS:
            return set_style_runs(hwnd, *edit, lParam);
        case EM_GETSTYLE:
            // The sign is tested before the cast, since a negative position would become a large
            // unsigned one.
            return lParam >= 0 && static_cast<std::size_t>(lParam) < edit->text.length()
                       ? edit->text.styles().style_at(static_cast<std::size_t>(lParam))
                       : 0;
        case EM_LIMITTEXT:
            edit->text.set_limit(wParam);
            return 0;
        case EM_SETMODIFY:
            edit->text.set_modified(wParam != 0);
            return 0;
        case EM_SETREADONLY:
            edit->text.set_read_only(wParam != 0);
            return TRUE;
        case EM_SETPASSWORDCHAR:
            set_password_char(hwnd, *edit, wParam);
            return 0;
        case EM_LINESCROLL:
            fit_view(hwnd, *edit);
            // The low word counts rows and the high word columns, both signed: MAKELONG(0xFFFE, 3)
            // scrolls by -2 rows and 3 columns, a negative row count going up.
            edit->layout.scroll_rows(static_cast<std::int16_t>(LOWORD(lParam)));
            edit->layout.scroll_columns(static_cast<std::int16_t>(HIWORD(lParam)));
            invalidate_window(hwnd);
            return TRUE;
        case EM_SCROLL:
        case WM_VSCROLL:
            scroll_request(hwnd, *edit, wParam);
            return 0;
        case WM_MOUSEWHEEL:
            fit_view(hwnd, *edit);
            // A positive delta means the wheel was turned away from the user, which moves the view
            // up.
            edit->layout.scroll_rows(static_cast<std::int16_t>(wParam) > 0 ? -WHEEL_ROWS
                                                                           : WHEEL_ROWS);
            invalidate_window(hwnd);
            return 0;
        case WM_SIZE:
        case WM_MOVE:
            fit_view(hwnd, *edit);
            return 0;
        case WM_COPY:
            copy_selection(hwnd, *edit);
            return 0;
        case WM_CUT:
            copy_selection(hwnd, *edit);
            after_edit(hwnd, edit->text.type(""));
            return 0;
        case WM_PASTE:
            paste(hwnd, *edit);
            return 0;
        case WM_CLEAR:
            after_edit(hwnd, edit->text.type(""));
            return 0;
        case WM_CHAR:
            return on_char(hwnd, *edit, wParam);
        case WM_KEYDOWN:
            return on_key_down(hwnd, *edit, wParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
            return on_mouse(hwnd, *edit, message, wParam, lParam);
        case WM_SETFOCUS:
            // The caret and, without ES_NOHIDESEL, the selection are drawn just while the control
            // has the focus, so a change of focus needs a redraw. It is asked for before the
            // parent is told.
            invalidate_window(hwnd);
            notify(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            invalidate_window(hwnd);
            notify(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_GETDLGCODE:
            return dialog_code(hwnd, *edit, lParam);
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// shown_style casts a colour number straight to display::Color, so the two orders have to agree; a
// change that shifts one of these three stops the build.
static_assert(static_cast<WORD>(display::Color::Red) == TEXT_RED &&
              static_cast<WORD>(display::Color::Gray) == TEXT_GRAY &&
              static_cast<WORD>(display::Color::BrightWhite) == TEXT_BRIGHT_WHITE);

// A style word on the control's own style; a colour number past the 16 is the control's own.
display::Style shown_style(std::uint16_t style, const display::Style& plain) {
    // Starts from the plain style and changes what the word names. For example 0x0402 is
    // text_foreground(TEXT_RED), which is 2, with TS_BOLD: the foreground becomes colour 2 - 1,
    // red, the background stays plain and bold is added.
    display::Style shown = plain;
    const unsigned foreground = style & TS_FOREGROUND;
    const unsigned background = (style & TS_BACKGROUND) >> 5;
    // Five bits reach up to 31, so 17 to 31 have to be kept from the cast.
    if (foreground > 0 && foreground <= 16) {
        shown.foreground = static_cast<display::Color>(foreground - 1);
    }
    if (background > 0 && background <= 16) {
        shown.background = static_cast<display::Color>(background - 1);
    }
    if (style & TS_BOLD) {
        shown.attributes |= display::ATTR_BOLD;
    }
    if (style & TS_UNDERLINE) {
        shown.attributes |= display::ATTR_UNDERLINE;
    }
    if (style & TS_REVERSE) {
        shown.attributes |= display::ATTR_REVERSE;
    }
    return shown;
}

// The glyphs of one row in the styles of their runs; selected ones as a selection always shows.
void paint_row(display::Canvas& canvas, int row, const PaintRow& painted, const StyleRuns& styles) {
    const display::Style& plain = looks::TEXT;
    const std::vector<StyleRuns::Run>& runs = styles.runs();
    const std::size_t at = styles.index_at(painted.start);
    // `next` is the first run not yet applied. When no run covers the start of the row it is 0, so
    // a run that begins further along the row is still found.
    std::size_t next = at < runs.size() ? at + 1 : 0;
    display::Style style = shown_style(at < runs.size() ? runs[at].style : TS_DEFAULT, plain);
    for (const PaintGlyph& glyph : painted.glyphs) {
        if (next < runs.size() && runs[next].start <= glyph.offset) {
            // Several runs may begin between two glyphs. With runs at 0, 4 and 6 and glyphs at 3
            // and 7, the second glyph moves `next` from 1 to 3 and takes the style of the run at
            // 6. This relies on glyph offsets that do not fall along the row.
            while (next < runs.size() && runs[next].start <= glyph.offset) {
                ++next;
            }
            style = shown_style(runs[next - 1].style, plain);
        }
        canvas.put(glyph.column, row, glyph.glyph, glyph.selected ? looks::SELECTED : style);
    }
}

void paint_edit(HWND hwnd, display::Canvas& canvas) {
    EditControl* edit = control_of(hwnd);
    if (edit == nullptr) {
        return;
    }
    // Painting may come after a parent has moved or changed size without a message to this
    // control, so the view is fitted here too.
    fit_view(hwnd, *edit);
    bool focused = GetFocus() == hwnd;
    DWORD style = style_of(hwnd);
    // Without the focus a selection is drawn only under ES_NOHIDESEL; it still exists in the
    // document either way.
    EditPaint paint = edit->layout.paint(focused || (style & ES_NOHIDESEL));
    for (std::size_t row = 0; row < paint.rows.size(); ++row) {
        paint_row(canvas, static_cast<int>(row), paint.rows[row], edit->text.styles());
    }
    if (focused && paint.caretShown) {
        report_caret(hwnd, canvas, paint.caretColumn, paint.caretRow);
    }
    // The scroll bar's numbers are refreshed with each painting, so a change that affects them has
    // to invalidate the window.
    if (style & WS_VSCROLL) {
        ScrollInfo info = edit->layout.scroll_info();
        set_scroll_state(hwnd, {info.firstRow, info.pageRows, info.totalRows});
    }
}

}  // namespace

void register_edit_class() {
    WNDCLASS info{};
    // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive, and a double click could not select a
    // word.
    info.style = CS_DBLCLKS;
    info.lpfnWndProc = edit_proc;
    info.cbWndExtra = 4;
    info.lpszClassName = "EDIT";
    // Drawing is registered apart from the window procedure, which is why edit_proc has no case
    // for WM_PAINT.
    register_builtin_class(info, paint_edit);
}

}  // namespace zirt::platform::user
