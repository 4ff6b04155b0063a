// The document of an EDIT control: its bytes, the index of its lines, the selection and the edits
// that keys and messages make. No window, no layout: the view (edit_layout.h) follows the document
// through TextObserver.
//
// Text is bytes and is never translated. A "line" here is what the line messages count: the bytes
// between CR LF pairs. A lone CR or LF is an ordinary byte of its line (the view still breaks its
// row at a lone LF). A "unit" is what Left, Right, Backspace and Delete step over: a CR LF pair, a
// valid UTF-8 sequence as the display reads it (display/glyphs.h), or else a single byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/edit_runs.h"

namespace zirt::platform::user {

// What an edit did, so that the window procedure can notify its parent.
enum class EditStatus {
    Changed,    // the text changed (EN_UPDATE, EN_CHANGE)
    Unchanged,  // nothing to do: an empty insert over no selection, Backspace at the start
    Full,       // refused whole: the text would pass the limit (EN_MAXTEXT)
    ReadOnly,   // a typing edit on a read-only control, refused
};

// Bytes [offset, offset + removed) of the old text became `inserted` bytes at offset.
struct TextChange {
    std::size_t offset = 0;
    std::size_t removed = 0;
    std::size_t inserted = 0;
};

// Told of every change after the text, the line index and the selection are up to date.
class TextObserver {
  public:
    virtual void text_changed(const TextChange& change) = 0;
    // Before the caret moves other than by an edit.
    virtual void selection_moving() {}

  protected:
    ~TextObserver() = default;
};

class EditText {
  public:
    // A control created without a memory block of its own holds this much.
    static constexpr std::size_t DEFAULT_LIMIT = 30000;
    // The most any control holds: what EM_LIMITTEXT(0) gives, and where larger limits are cut
    // (one 64 KB segment, as on the 16-bit platform).
    static constexpr std::size_t MAX_LIMIT = 65535;
    // The most EM_EXLIMITTEXT gives.
    static constexpr std::size_t LARGEST_LIMIT = std::size_t{32} * 1024 * 1024;

    explicit EditText(bool multiline);
    // A document is bound to its view by address.
    EditText(const EditText&) = delete;
    EditText& operator=(const EditText&) = delete;

    bool multiline() const { return multiline_; }
    bool read_only() const { return readOnly_; }
    void set_read_only(bool readOnly) { readOnly_ = readOnly; }
    // Set by every change but set_text, which clears it (EM_GETMODIFY / EM_SETMODIFY).
    bool modified() const { return modified_; }
    void set_modified(bool modified) { modified_ = modified; }

    std::size_t limit() const { return limit_; }
    // EM_LIMITTEXT and the size of a memory block given at creation: 0 or anything past MAX_LIMIT
    // means MAX_LIMIT. Text already longer stays; only edits that lengthen it are refused.
    void set_limit(std::size_t bytes);
    // EM_EXLIMITTEXT: the same up to LARGEST_LIMIT.
    void set_large_limit(std::size_t bytes);

    std::string_view text() const { return text_; }
    std::size_t length() const { return text_.size(); }

    // The line messages. A negative offset or line means the caret's line.
    int line_count() const { return static_cast<int>(lineStarts_.size()); }
    // EM_LINEFROMCHAR: the line holding `offset`; past the end, the last line.
    int line_from_char(long offset) const;
    // EM_LINEINDEX: the offset of the line's first byte; -1 for a line past the last.
    long line_index(int line) const;
    // EM_LINELENGTH: the bytes of the line holding `offset`, without its CR LF. A negative offset
    // counts the unselected bytes of the lines the selection touches (the caret's line when
    // nothing is selected).
    long line_length(long offset) const;
    // EM_GETLINE: the line without its CR LF; empty for a line that does not exist.
    std::string_view line_text(int line) const;

    // The selection runs between the anchor and the caret (its active end) in either order.
    std::size_t anchor() const { return anchor_; }
    std::size_t caret() const { return caret_; }
    std::size_t selection_start() const { return anchor_ < caret_ ? anchor_ : caret_; }
    std::size_t selection_end() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool has_selection() const { return anchor_ != caret_; }
    std::string_view selected_text() const;
    // EM_SETSEL: anchor = start, caret = end, each cut to the text. A negative end means the end
    // of the text; a negative start drops the selection and leaves the caret where it is. Any
    // position is taken, even between CR and LF.
    void set_selection(long start, long end);
    // Key moves and the mouse: both ends cut to the text.
    void select(std::size_t anchor, std::size_t caret);

    // WM_SETTEXT: replaces everything, caret at 0, modified cleared. A text past the limit is
    // stored cut to it (at a unit boundary) and false returned, so that no text is ever refused.
    bool set_text(std::string_view bytes);
    // EM_REPLACESEL: the selection (or nothing, at the caret) becomes `bytes`; the caret follows
    // them, unselected. Ignores the read-only flag.
    EditStatus replace_selection(std::string_view bytes);

    // Typing (WM_CHAR, paste, cut): as replace_selection, but refused on a read-only control.
    EditStatus type(std::string_view bytes);
    // Backspace and Delete: the selection, else the unit before (after) the caret.
    EditStatus backspace();
    EditStatus erase_forward();

    // Unit steps from `offset`. A position between CR and LF steps to the nearer end of the pair;
    // one inside a UTF-8 sequence to the ends of that sequence.
    std::size_t next_position(std::size_t offset) const;
    std::size_t previous_position(std::size_t offset) const;
    // Ctrl+Right / Ctrl+Left: the start of the next word / of the word before `offset`. Words are
    // runs of bytes other than blank, TAB, CR and LF.
    std::size_t next_word(std::size_t offset) const;
    std::size_t previous_word(std::size_t offset) const;

    // The styles of the text (EM_SETSTYLERUNS), which follow every edit; set_text drops them.
    const StyleRuns& styles() const { return styles_; }
    void set_styles(std::size_t start, std::size_t end, const EditStyleRun* runs,
                    std::size_t count) {
        styles_.assign(start, end, runs, count, text_.size());
    }

    // One observer at a time (the view); null detaches. It must detach before it dies.
    void set_observer(TextObserver* observer) { observer_ = observer; }
    TextObserver* observer() const { return observer_; }

  private:
    void move_selection(std::size_t anchor, std::size_t caret);
    // What a typing edit or a replace may insert: single-line controls keep the first line.
    std::string_view insertable(std::string_view bytes) const;
    EditStatus replace(std::size_t offset, std::size_t removed, std::string_view bytes);
    void update_lines(std::size_t offset, std::size_t removed, std::size_t inserted);
    std::size_t line_end(std::size_t line) const;
    std::size_t line_of(std::size_t offset) const;

    std::string text_;
    // Offsets of each line's first byte: 0, then each offset just after a CR LF, ascending.
    std::vector<std::size_t> lineStarts_{0};
    std::vector<std::size_t> newStarts_;  // scratch of update_lines, kept for its capacity
    StyleRuns styles_;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    std::size_t limit_ = DEFAULT_LIMIT;
    bool multiline_;
    bool readOnly_ = false;
    bool modified_ = false;
    TextObserver* observer_ = nullptr;
};

}  // namespace zirt::platform::user
