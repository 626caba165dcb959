/*
 * A full-screen hex and character editor that writes each keystroke straight into the buffer.
 * EditScreen tracks page_start_ (the address of the top line), row_ (the cursor's screen row) and
 * position_ (0-31 for hex digits, 32-47 for characters). It also echoes each change in both
 * columns. page_start_ stays between 0 and kLastPageStart, so the 24 rows on screen always lie
 * inside the buffer. A zero key introduces an extended scan code, which moves the cursor or the
 * page.
 */
#include "control/editor/edit_screen.h"

#include <algorithm>

#include "control/editor/buffer_range.h"
#include "control/editor/listing.h"

namespace control {

namespace {

constexpr int kLastRow = kEditRows - 1;
constexpr int kLastDigit = 31;
constexpr int kFirstCharacter = 32;
constexpr int kLastCharacter = 47;
// With 16-byte lines, this is 384 bytes. kLastPageStart is then 0x10000 - 0x180 = 0xFE80, the top
// address at which the last row shows FFF0.
constexpr std::uint32_t kPageBytes = kEditRows * kListingLineBytes;
constexpr std::uint32_t kLastPageStart = kBufferSize - kPageBytes;
constexpr std::uint32_t kPageStep = 20 * kListingLineBytes;
constexpr int kAsciiColumn = 57;

int hex_value(int key) {
    if (key >= '0' && key <= '9') return key - '0';
    if (key >= 'A' && key <= 'F') return key - 'A' + 10;
    return -1;
}

class EditScreen {
  public:
    EditScreen(Console& c, Buffer& buffer, std::uint32_t address) : c_(c), buffer_(buffer) {
        // For address 0xFFF5, the line is 0xFFF0. page_start_ is clamped to 0xFE80, and row_
        // becomes (0xFFF0 - 0xFE80) / 16 = 23, the bottom row. For 0x1234, the page starts at
        // 0x1230 on row 0.
        const std::uint32_t line = std::min(address, kBufferLast) & ~(kListingLineBytes - 1);
        page_start_ = std::min(line, kLastPageStart);
        row_ = static_cast<int>((line - page_start_) / kListingLineBytes);
    }

    void run() {
        clear_window(c_, 0, 0, 24, 79);
        show_edit_page(c_, buffer_, page_start_);
        print_at(c_, 24, 5,
                 "[ESC]: back to command prompt, [Ctrl X]: Toggle between BINARY and ASCII");
        for (;;) {
            set_cursor(c_, row_, edit_column(position_));
            const int key = read_key(c_);
            if (key == 0) {
                extended_key(read_key(c_));
            } else if (key == platform::key::kEscape || key == platform::key::kEnter ||
                       key == platform::key::kLineFeed) {
                set_cursor(c_, 24, 0);
                return;
            } else if (key == platform::key::kCtrlX) {
                ascii_ = !ascii_;
                // The cursor jumps to the first position of the new mode, so it stays on the same
                // row but moves to its first byte.
                position_ = ascii_ ? kFirstCharacter : 0;
            } else if (ascii_) {
                character_entry(key);
            } else {
                hex_entry(key);
            }
        }
    }

  private:
    std::uint32_t byte_address(int j) const {
        return page_start_ + static_cast<std::uint32_t>(row_) * kListingLineBytes +
               static_cast<std::uint32_t>(j);
    }

    void extended_key(int code) {
        switch (code) {
            case platform::scan::kHome:
                row_ = 0;
                break;
            case platform::scan::kEnd:
                row_ = kLastRow;
                break;
            case platform::scan::kUp:
                row_up();
                break;
            case platform::scan::kDown:
                row_down();
                break;
            case platform::scan::kPageUp:
                // row_ is left as it is, so the cursor keeps its screen row and now points 20
                // lines away. Both clamps keep the page inside the buffer.
                page_start_ = page_start_ >= kPageStep ? page_start_ - kPageStep : 0;
                show_edit_page(c_, buffer_, page_start_);
                break;
            case platform::scan::kPageDown:
                page_start_ = std::min(page_start_ + kPageStep, kLastPageStart);
                show_edit_page(c_, buffer_, page_start_);
                break;
            case platform::scan::kLeft:
                previous_position();
                break;
            case platform::scan::kRight:
                next_position();
                break;
            default:
                break;
        }
    }

    // The row moves stop at the buffer's ends: false when the window cannot go further.
    bool row_up() {
        if (row_ > 0) {
            --row_;
            return true;
        }
        if (page_start_ == 0) return false;
        // The screen scrolls first, then the new top line is drawn at row 0. page_start_ moves one
        // line, so the other rows keep their addresses.
        scroll_window_down(c_, 0, 0, kLastRow, 79);
        page_start_ -= kListingLineBytes;
        set_cursor(c_, 0, 0);
        show_edit_line(c_, buffer_, page_start_);
        return true;
    }

    bool row_down() {
        if (row_ < kLastRow) {
            ++row_;
            return true;
        }
        if (page_start_ >= kLastPageStart) return false;
        scroll_window_up(c_, 0, 0, kLastRow, 79);
        page_start_ += kListingLineBytes;
        set_cursor(c_, kLastRow, 0);
        // The line that scrolled in is the page's last one: the new start plus 384 - 16.
        show_edit_line(c_, buffer_, page_start_ + kPageBytes - kListingLineBytes);
        return true;
    }

    int first_position() const { return ascii_ ? kFirstCharacter : 0; }
    int last_position() const { return ascii_ ? kLastCharacter : kLastDigit; }

    void next_position() {
        if (position_ < last_position()) {
            ++position_;
        } else if (row_down()) {
            position_ = first_position();
        }
    }

    void previous_position() {
        if (position_ > first_position()) {
            --position_;
        } else if (row_up()) {
            position_ = last_position();
        }
    }

    void hex_entry(int key) {
        // hex_value accepts only upper case, so lower case is folded first. That also means the
        // digit echoed on screen is always upper case.
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        const int v = hex_value(key);
        if (v < 0) return;
        put_char(c_, static_cast<std::uint8_t>(key));
        const int j = position_ / 2;
        std::uint8_t& b = buffer_[byte_address(j)];
        // An even position replaces the high nibble and an odd one the low nibble. For example, b
        // = 0x3C with 'A' at an odd position gives 0x3A.
        b = position_ % 2 == 0 ? static_cast<std::uint8_t>(v << 4 | (b & 0x0F))
                               : static_cast<std::uint8_t>((b & 0xF0) | v);
        // Refreshes this byte in the character column, which starts at column 57. This is the same
        // column that edit_column gives position 32.
        set_cursor(c_, row_, kAsciiColumn + j);
        put_char(c_, shown_character(b));
        next_position();
    }

    void character_entry(int key) {
        const int j = position_ - kFirstCharacter;
        const auto b = static_cast<std::uint8_t>(key);
        buffer_[byte_address(j)] = b;
        put_char(c_, shown_character(b));
        // The cursor is already on the character, so the character is echoed there. Then the
        // byte's two hex digits are rewritten in place.
        print_at(c_, row_, edit_column(2 * j), "%02hX", b);
        next_position();
    }

    Console& c_;
    Buffer& buffer_;
    std::uint32_t page_start_;
    int row_;
    int position_ = 0;
    bool ascii_ = false;
};

}  // namespace

int edit_column(int position) {
    // Character positions 32-47 map to columns 57-72. A hex digit sits at 7 + 3 per byte, plus a
    // 2-column gap after the eighth byte. For example, position 19 (byte 9, low digit) gives 7 +
    // 27 + 2 + 1 = 37.
    if (position >= kFirstCharacter) return position + 25;
    const int j = position / 2;
    return 7 + 3 * j + (j >= 8 ? 2 : 0) + position % 2;
}

void show_edit_line(Console& c, const Buffer& buffer, std::uint32_t line_address) {
    put_text(c, listing_line(buffer, line_address));
}

void show_edit_page(Console& c, const Buffer& buffer, std::uint32_t line_address) {
    set_cursor(c, 0, 0);
    // A line end follows every line, including the 24th, so the 24 lines fill rows 0-23.
    for (int row = 0; row < kEditRows; ++row) {
        show_edit_line(c, buffer, line_address);
        put_char(c, '\n');
        line_address += kListingLineBytes;
    }
}

void edit_buffer(Console& c, Buffer& buffer, std::uint32_t address) {
    EditScreen(c, buffer, address).run();
}

}  // namespace control
