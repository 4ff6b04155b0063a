// The view of an EDIT control: how the document (edit_text.h) falls into rows of cells, which rows
// show, where the caret is, and the key moves that depend on rows. No window and no drawing: the
// window procedure draws from paint().
//
// Rows. Every LF ends a row (a CR LF pair or a lone LF; hosts send bare LFs); a CR shows nothing;
// TAB runs to the next multiple of 8 columns; a glyph takes display::glyph_width cells, one for a
// byte that is not valid UTF-8. With wrapping on, a row also ends after the last blank (space or
// TAB) before the right edge, or at the edge when the word is longer than the row; blanks that pass
// the edge hang on the row, out of sight. Without wrapping a row is a whole LF-ended piece and the
// view scrolls sideways.
//
// Positions. A position at a wrap belongs to the row that starts there; the end of the text belongs
// to the last row, which is an empty row after a final LF. Columns are cells from the row's start.
//
// The first visible row is kept as the byte offset of its start, so an edit elsewhere costs no
// relayout: edits before its piece (the bytes from the LF before it to the next LF) only shift
// it, edits after it drop only the rows laid out from the bytes they touch. Rows are laid out
// lazily, also by the const members, into a cache the view owns.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/user/edit_text.h"

namespace zirt::platform::user {

// The moves that keys make, with or without Shift.
enum class CaretMove {
    Left,       // one unit; without Shift a selection collapses to its start instead
    Right,      // one unit; without Shift a selection collapses to its end instead
    WordLeft,   // Ctrl+Left
    WordRight,  // Ctrl+Right
    Up,         // one row, keeping the goal column
    Down,       //
    Home,       // start of the row
    End,        // end of the row: before its line break, or before its last glyph at a wrap
    PageUp,     // a view height of rows, the view following
    PageDown,   //
    TextStart,  // Ctrl+Home
    TextEnd,    // Ctrl+End
};

// One glyph of a painted row. Tabs come as a blank over all their cells, password glyphs as '*',
// a glyph cut by an edge of the view as blanks over its visible cells. CR, LF and zero-width
// glyphs are left out.
struct PaintGlyph {
    int column = 0;  // first cell, in view columns
    int cells = 1;
    char32_t glyph = U' ';
    bool selected = false;
    std::size_t offset = 0;  // of its first byte
};

struct PaintRow {
    std::size_t start = 0;  // the row's bytes
    std::size_t end = 0;
    std::vector<PaintGlyph> glyphs;  // left to right, all within the view
};

struct EditPaint {
    std::vector<PaintRow> rows;  // from the top; fewer than the view height at the end of the text
    bool caretShown = false;     // false while the caret is outside the view
    int caretColumn = 0;
    int caretRow = 0;
};

// For a scroll bar. Estimated from the line index, not from the layout: a line of n bytes counts
// as ceil(n / columns) rows (at least one) when wrapping, one row when not. Exact for text without
// tabs, multi-byte glyphs, lone LFs or room lost to word wrap.
struct ScrollInfo {
    int totalRows = 1;
    int firstRow = 0;  // of the first visible row
    int pageRows = 0;
};

class EditLayout final : private TextObserver {
  public:
    // Observes `text` from now until destruction; `text` must outlive the view. `wrap` is for
    // multi-line controls without ES_AUTOHSCROLL; single-line controls never wrap.
    EditLayout(EditText& text, bool wrap, bool password = false);
    ~EditLayout();
    EditLayout(const EditLayout&) = delete;
    EditLayout& operator=(const EditLayout&) = delete;

    // Cells of the client area. A multi-line view that showed the end of the text keeps it in
    // sight on its bottom row, as a pane that receives text stays at its newest line (a view with
    // no rows keeps what it did before it lost them); any other view keeps its first row (moved
    // to the start of its row) and then takes rows from above rather than show empty ones below
    // the text.
    void resize(int columns, int rows);
    void set_password(bool password);
    int columns() const { return columns_; }
    int rows() const { return rows_; }

    std::size_t first_visible() const {
        settle();
        return anchor_.first;
    }
    // EM_GETFIRSTVISIBLELINE: the line (in the document's sense) of the first visible row.
    int first_visible_line() const {
        settle();
        return text_.line_from_char(static_cast<long>(anchor_.first));
    }
    // Cells scrolled off to the left (always 0 when wrapping).
    int horizontal_scroll() const {
        settle();
        return hscroll_;
    }

    // Scrolls the least that brings the caret into view. The window procedure calls it after
    // every edit and selection change that should show the caret (the moves below do it
    // themselves). The scroll waits until the view is next looked at, moved, or its selection
    // moved other than by an edit: a pane that takes thousands of appends between two frames lays
    // out its rows once, not after each. Local work: forward from the rows laid out so far while
    // no LF lies between them and the caret (appends to one long piece lay out only what they
    // added), else from the caret backward.
    void scroll_to_caret() { caretPending_ = true; }
    // Mouse wheel, WM_VSCROLL lines and pages, EM_LINESCROLL: by up to `count` rows (negative is
    // up). Stops at the top, and going down once the last row is at the bottom of the view.
    // Returns the rows moved (negative when up).
    int scroll_rows(int count);
    // WM_HSCROLL and EM_LINESCROLL sideways, when not wrapping; never left of column 0.
    void scroll_columns(int count);
    // The row holding `offset` becomes the first visible one.
    void show_row_of(std::size_t offset);
    // A scroll bar's thumb: the estimated row (ScrollInfo) becomes the first visible one, as far as
    // the bottom allows.
    void scroll_to_row(int row);
    ScrollInfo scroll_info() const;

    // A key move; `extend` (Shift) keeps the anchor. Moves along a row drop the goal column that
    // Up and Down keep. The caret is brought into view.
    void move_caret(CaretMove move, bool extend);
    // The position under a cell of the view, for clicks and drags: before the glyph that covers
    // the cell, or the end of the row right of it. Rows above or below the view reach the rows
    // there (the first or last row of the text at most).
    std::size_t hit_test(int column, int row) const;

    // The visible rows. `showSelection` is false to hide the selection of an unfocused control.
    EditPaint paint(bool showSelection) const;

  private:
    static constexpr std::size_t NO_GOAL = static_cast<std::size_t>(-1);

    struct Row {
        std::size_t start = 0;
        std::size_t end = 0;        // the next row's start
        std::size_t breakAt = 0;    // where the line break starts; `end` for rows without one
        std::size_t lookahead = 0;  // past the last byte that decided the row (length + 1: all)
        bool hard = false;          // ends in an LF
    };
    // Where a first visible row stands: its start, the start of its LF-ended piece, and the
    // offset from which edits leave it a row start (past what decided the rows before it).
    struct Anchor {
        std::size_t first = 0;
        std::size_t piece = 0;
        std::size_t stable = 0;
    };

    void text_changed(const TextChange& change) override;
    void selection_moving() override { settle(); }

    // Carries out a scroll_to_caret that waits. Const for the members that look: the view is
    // owned by its control and never made const, and what looks must see the caret in view.
    void settle() const {
        if (caretPending_) {
            const_cast<EditLayout*>(this)->reveal_caret();
        }
    }
    void reveal_caret();

    Row wrap_row(std::size_t start) const;
    Row hard_row(std::size_t start, std::size_t lf) const;
    std::size_t decided_by(std::size_t at) const;
    Row edge_row(std::size_t start, std::size_t at, std::size_t afterBlank) const;
    bool is_last(const Row& row) const;
    bool holds(const Row& row, std::size_t offset) const;
    std::size_t piece_start(std::size_t offset) const;
    Anchor locate(std::size_t offset) const;
    Anchor above(Anchor from, int count, int* moved) const;
    std::size_t last_position(const Row& row) const;
    int column_of(const Row& row, std::size_t offset) const;
    std::size_t offset_at(const Row& row, int column) const;

    bool has_row(std::size_t index) const;
    void set_anchor(const Anchor& anchor);
    void advance(std::size_t count);
    void keep_bottom_filled();
    void show_end();
    bool follow_down(std::size_t caret);
    bool lines_beyond(std::size_t offset, std::size_t count) const;
    Row caret_row(Anchor* anchor) const;
    void move_vertically(CaretMove move, bool extend);
    void scroll_sideways_to(std::size_t offset);
    void paint_row(const Row& row, std::size_t selStart, std::size_t selEnd, PaintRow& out) const;

    EditText& text_;
    bool wrap_;
    bool password_;
    int columns_ = 0;
    int rows_ = 0;
    Anchor anchor_;           // anchor_.first is the first visible row
    bool endInView_ = false;  // at the last resize: the view showed the end of the text
    int hscroll_ = 0;
    int goalColumn_ = 0;
    std::size_t goalCaret_ = NO_GOAL;  // the caret the goal column was taken for
    // Rows from the first visible one on, as far as laid out so far; always consecutive.
    mutable std::vector<Row> laid_;
    bool caretPending_ = false;  // a scroll_to_caret waits to be carried out
};

}  // namespace zirt::platform::user
