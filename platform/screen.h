#pragma once
// The 80x25 text screen of the PC: code-page-437 cells with attributes and a cursor.
// Programs write into this model; the terminal front end draws it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr std::uint8_t kBlankAttribute = 7;  // light grey on black

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = kBlankAttribute;
};

class Screen {
public:
    Screen();

    void set_cursor(int row, int column);
    int cursor_row() const { return row_; }
    int cursor_column() const { return column_; }

    // Teletype output at the cursor: CR, LF (as CR+LF), BS (left, no erase), BEL (counted),
    // TAB (to the next multiple of 8), wrap at column 80, whole-screen scroll at the bottom.
    void put_char(std::uint8_t c);
    void put_text(std::string_view text);

    // Rectangles are inclusive; lines == 0 blanks the whole rectangle.
    void scroll_up(int top, int left, int bottom, int right, int lines,
                   std::uint8_t attribute = kBlankAttribute);
    void scroll_down(int top, int left, int bottom, int right, int lines,
                     std::uint8_t attribute = kBlankAttribute);

    const Cell& cell(int row, int column) const { return cells_[row][column]; }
    // Characters of one row from `column`, `length` cells long (clipped at the edge).
    std::string text(int row, int column, int length) const;
    std::string row_text(int row) const { return text(row, 0, kScreenColumns); }
    // Rows 0-24 joined with '\n', trailing blanks of each row removed: handy in test failures.
    std::string dump() const;

    int bell_count() const { return bells_; }

    // Called after every change (output, scroll, cursor move); the terminal throttles redraws.
    void set_change_listener(std::function<void()> listener) { listener_ = std::move(listener); }
    // Called once for each bell.
    void set_bell_listener(std::function<void()> listener) { bell_listener_ = std::move(listener); }
    // Asks for what was written to be shown now, before a long stretch without output.
    void flush() {
        if (flush_listener_) flush_listener_();
    }
    void set_flush_listener(std::function<void()> listener) { flush_listener_ = std::move(listener); }

private:
    void changed();
    void line_feed();
    void blank_row_part(int row, int left, int right, std::uint8_t attribute);

    std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
    int row_ = 0;
    int column_ = 0;
    int bells_ = 0;
    std::function<void()> listener_;
    std::function<void()> bell_listener_;
    std::function<void()> flush_listener_;
};

}  // namespace platform
