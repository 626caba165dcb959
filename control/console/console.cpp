/*
 * Wraps the screen, keyboard and timing members of a Console in free functions, and adds frame
 * drawing, line input and hex parsing on top. The keyboard functions share one rule: a key value
 * of 0 is followed by a second value, which they read and discard so that it is never taken as a
 * key of its own. clear_screen treats the screen as rows 0-24 and columns 0-79.
 */
#include "control/console/console.h"

namespace control {

namespace {

struct FrameSet {
    std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
// The six bytes fill the FrameSet fields in order: the four corners, then the horizontal and the
// vertical piece.
constexpr FrameSet kSingleFrame{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameSet kDoubleFrame{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

void put_at(Console& c, int row, int column, std::uint8_t ch) {
    set_cursor(c, row, column);
    put_char(c, ch);
}

// Corners are drawn first, then the edges between them, with both ends included. When right is
// left + 1 there is no horizontal piece, and when bottom is top + 1 there is no vertical one.
void draw_frame(Console& c, int top, int left, int bottom, int right, const FrameSet& f) {
    put_at(c, top, left, f.top_left);
    put_at(c, top, right, f.top_right);
    put_at(c, bottom, left, f.bottom_left);
    put_at(c, bottom, right, f.bottom_right);
    for (int col = left + 1; col < right; ++col) put_at(c, top, col, f.horizontal);
    for (int col = left + 1; col < right; ++col) put_at(c, bottom, col, f.horizontal);
    for (int row = top + 1; row < bottom; ++row) {
        put_at(c, row, left, f.vertical);
        put_at(c, row, right, f.vertical);
    }
}

int hex_digit_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Reads up to max_digits hex digits and stops at the first other character: "1FZ" gives 0x1F, ""
// gives 0, and with four digits "12345" gives 0x1234.
std::uint32_t parse_hex(std::string_view text, std::size_t max_digits) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < text.size() && i < max_digits; ++i) {
        int d = hex_digit_value(text[i]);
        if (d < 0) break;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return value;
}

}  // namespace

void set_cursor(Console& c, int row, int column) { c.screen.set_cursor(row, column); }

void clear_window(Console& c, int top, int left, int bottom, int right) {
    c.screen.scroll_up(top, left, bottom, right, 0);
}

void clear_screen(Console& c) {
    // Clears the whole 25 × 80 screen and puts the cursor at its top left.
    clear_window(c, 0, 0, 24, 79);
    set_cursor(c, 0, 0);
}

void scroll_window_up(Console& c, int top, int left, int bottom, int right) {
    c.screen.scroll_up(top, left, bottom, right, 1);
}

void scroll_window_down(Console& c, int top, int left, int bottom, int right) {
    c.screen.scroll_down(top, left, bottom, right, 1);
}

void draw_single_frame(Console& c, int top, int left, int bottom, int right) {
    draw_frame(c, top, left, bottom, right, kSingleFrame);
}

void draw_double_frame(Console& c, int top, int left, int bottom, int right) {
    draw_frame(c, top, left, bottom, right, kDoubleFrame);
}

void put_char(Console& c, std::uint8_t ch) { c.screen.put_char(ch); }

void flush_screen(Console& c) { c.screen.flush(); }

void put_text(Console& c, std::string_view text) { c.screen.put_text(text); }

int read_key(Console& c) { return c.keyboard.read_key(); }

bool key_waiting(Console& c) { return c.keyboard.key_waiting(); }

bool escape_pressed(Console& c) {
    if (!key_waiting(c)) return false;
    const int key = read_key(c);
    // The second read consumes the value that follows a 0, so a later call does not see it as
    // Escape.
    if (key == 0) {
        read_key(c);
        return false;
    }
    return key == platform::key::kEscape;
}

int read_plain_key(Console& c) {
    for (;;) {
        int key = read_key(c);
        if (key != 0) return key;
        read_key(c);
    }
}

void wait_any_key(Console& c) {
    // Waits for one key; after a 0 it also takes the value that follows.
    if (read_key(c) == 0) read_key(c);
}

std::uint16_t read_line(Console& c, std::string& text, std::uint16_t size) {
    text.clear();
    for (;;) {
        int key = read_key(c);
        if (key == platform::key::kEnter) return static_cast<std::uint16_t>(text.size());
        if (key == platform::key::kEscape) {
            // Escape leaves the text holding one 0x1B byte with length 1. That tells a cancel
            // apart from Enter on an empty line, which gives length 0.
            text.assign(1, '\x1b');
            return 1;
        }
        if (key == 0) {
            read_key(c);
            continue;
        }
        // `size` includes a terminator slot, so size 4 takes 3 characters and beeps at the fourth.
        // Backspace still works on a full line, and size 0 refuses every key but Enter and Escape.
        if (size == 0 || (text.size() + 1 >= size && key != platform::key::kBackspace)) {
            put_char(c, 7);
            continue;
        }
        // Other control keys and 127 are ignored. Backspace removes the last character and erases
        // it on screen by moving back, writing a blank and moving back again.
        if (key < 32 || key == 127) {
            if (key == platform::key::kBackspace && !text.empty()) {
                text.pop_back();
                put_text(c, "\b \b");
            }
            continue;
        }
        text.push_back(static_cast<char>(key));
        put_char(c, static_cast<std::uint8_t>(key));
    }
}

std::uint16_t parse_hex16(std::string_view text) {
    // Four digits at most fit in 16 bits, so the cast loses nothing.
    return static_cast<std::uint16_t>(parse_hex(text, 4));
}

std::uint32_t parse_hex32(std::string_view text) { return parse_hex(text, 8); }

void delay_ms(Console& c, std::int16_t n) { wait_units(c.timing, n); }

void operator_pause(Console& c, std::int16_t n) {
    flush_screen(c);
    // Flushes first so that everything drawn so far is visible during the wait.
    operator_wait_units(c.timing, n);
}

void beep3(Console& c) {
    for (int i = 0; i < 3; ++i) {
        put_char(c, 7);
        // Each of the three bytes is followed by a pause, so they come out spaced apart rather
        // than at once.
        operator_pause(c, 63);
    }
}

}  // namespace control
