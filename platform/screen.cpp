/*
 * Models the PC text screen as a fixed grid of cells, a cursor and a bell count. put_char reads
 * control bytes as teletype moves and writes any other byte at the cursor with the default
 * attribute. It wraps at the right edge, and a line feed on the bottom row scrolls the whole
 * screen through scroll_up. scroll_up and scroll_down move an inclusive rectangle after clamping
 * it to the screen. Every change ends by calling the change listener, and text and dump read rows
 * back.
 */
#include "platform/screen.h"

#include <algorithm>

namespace platform {

namespace {
int clamp_row(int row) { return std::clamp(row, 0, kScreenRows - 1); }
int clamp_column(int column) { return std::clamp(column, 0, kScreenColumns - 1); }

// Keeps a rectangle on the screen; false when nothing of it is left.
bool clip(int& top, int& left, int& bottom, int& right) {
    top = clamp_row(top);
    bottom = clamp_row(bottom);
    left = clamp_column(left);
    right = clamp_column(right);
    return top <= bottom && left <= right;
}
}  // namespace

Screen::Screen() = default;

void Screen::changed() {
    if (listener_) listener_();
}

void Screen::set_cursor(int row, int column) {
    row_ = clamp_row(row);
    column_ = clamp_column(column);
    changed();
}

void Screen::line_feed() {
    // On the last row the cursor stays put and the screen moves up a line instead.
    if (row_ == kScreenRows - 1) {
        scroll_up(0, 0, kScreenRows - 1, kScreenColumns - 1, 1);
    } else {
        ++row_;
    }
}

void Screen::put_char(std::uint8_t c) {
    switch (c) {
        case '\r':
            column_ = 0;
            break;
        case '\n':
            column_ = 0;
            line_feed();
            break;
        case '\b':
            if (column_ > 0) --column_;
            break;
        case 7:
            ++bells_;
            if (bell_listener_) bell_listener_();
            break;
        case '\t': {
            // Column 13 gives 16, blanking 13 to 15; column 72 fills to 79 and then wraps.
            int next = (column_ / 8 + 1) * 8;
            while (column_ < next && column_ < kScreenColumns) {
                cells_[row_][column_] = Cell{' ', kBlankAttribute};
                ++column_;
            }
            if (column_ >= kScreenColumns) {
                column_ = 0;
                line_feed();
            }
            break;
        }
        default:
            cells_[row_][column_] = Cell{c, kBlankAttribute};
            // A character in column 79 wraps at once, so the cursor never rests in column 80.
            if (++column_ >= kScreenColumns) {
                column_ = 0;
                line_feed();
            }
            break;
    }
    changed();
}

void Screen::put_text(std::string_view text) {
    for (char c : text) put_char(static_cast<std::uint8_t>(c));
}

void Screen::blank_row_part(int row, int left, int right, std::uint8_t attribute) {
    for (int c = left; c <= right; ++c) cells_[row][c] = Cell{' ', attribute};
}

void Screen::scroll_up(int top, int left, int bottom, int right, int lines,
                       std::uint8_t attribute) {
    if (!clip(top, left, bottom, right)) return;
    int height = bottom - top + 1;
    // A count of zero or below, or one covering the whole height, blanks the rectangle.
    if (lines <= 0 || lines >= height) {
        for (int r = top; r <= bottom; ++r) blank_row_part(r, left, right, attribute);
    } else {
        for (int r = top; r + lines <= bottom; ++r)
            std::copy(cells_[r + lines].begin() + left, cells_[r + lines].begin() + right + 1,
                      cells_[r].begin() + left);
        for (int r = bottom - lines + 1; r <= bottom; ++r) blank_row_part(r, left, right, attribute);
    }
    changed();
}

void Screen::scroll_down(int top, int left, int bottom, int right, int lines,
                         std::uint8_t attribute) {
    if (!clip(top, left, bottom, right)) return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines >= height) {
        for (int r = top; r <= bottom; ++r) blank_row_part(r, left, right, attribute);
    } else {
        // Bottom up for the same reason, since rows move down.
        for (int r = bottom; r - lines >= top; --r)
            std::copy(cells_[r - lines].begin() + left, cells_[r - lines].begin() + right + 1,
                      cells_[r].begin() + left);
        for (int r = top; r < top + lines; ++r) blank_row_part(r, left, right, attribute);
    }
    changed();
}

std::string Screen::text(int row, int column, int length) const {
    std::string out;
    if (row < 0 || row >= kScreenRows) return out;
    // The end is counted from the column as given, so column -3 with length 5 yields only two
    // characters.
    for (int c = std::max(column, 0); c < column + length && c < kScreenColumns; ++c)
        out.push_back(static_cast<char>(cells_[row][c].character));
    return out;
}

std::string Screen::dump() const {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) {
        std::string line = row_text(r);
        // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace platform
