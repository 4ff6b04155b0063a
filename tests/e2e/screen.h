// What a terminal would show after the bytes a program wrote to it: a grid of characters kept by a
// small reader of the control sequences curses sends for an xterm, and the modes those sequences
// turned on and off. Colours and attributes are read and dropped; the tests look at text and modes.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zirt::testing {

class Screen {
  public:
    Screen(int rows, int columns);

    void feed(std::string_view bytes);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // A row as UTF-8, without its trailing blanks.
    std::string row(int index) const;
    // The cells [from, to) of a row as UTF-8, blanks kept.
    std::string cells(int row, int from, int to) const;
    // The column where `text` begins in the row, counted in cells, or -1.
    int column_of(int row, std::u32string_view text) const;
    // Every row, one per line.
    std::string text() const;
    bool shows(std::string_view text) const;
    // The row that holds `text` first, or -1.
    int row_of(std::string_view text) const;
    // Whether a private mode (DEC mode, ESC [ ? n h / l) was last set; modes never named are off.
    bool mode(int number) const;

  private:
    void print(char32_t glyph);
    void control(unsigned char byte);
    void escape(unsigned char final);
    void csi(unsigned char final);
    void line_feed();
    void scroll_up(int top, int bottom, int count);
    void scroll_down(int top, int bottom, int count);
    void clear(int row, int from, int to);
    int parameter(std::size_t index, int fallback) const;
    void set_modes(bool on);
    void switch_screen(bool alternate);

    enum class State { Ground, Escape, Charset, Csi, String, StringEscape };

    int rows_;
    int columns_;
    std::vector<std::u32string> grid_;
    std::vector<std::u32string> savedGrid_;  // the normal screen while the alternate one is shown
    int row_ = 0;
    int column_ = 0;
    bool pendingWrap_ = false;
    int top_ = 0;
    int bottom_ = 0;
    int savedRow_ = 0;
    int savedColumn_ = 0;
    bool lineDrawing_ = false;
    char32_t last_ = U' ';
    std::map<int, bool> modes_;

    State state_ = State::Ground;
    std::string sequence_;  // parameters and intermediates of the sequence being read
    char32_t utf8_ = 0;
    int utf8Left_ = 0;
};

}  // namespace zirt::testing
