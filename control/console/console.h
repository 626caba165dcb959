#pragma once
// The console toolkit every screen is built from: cursor, rectangles, frames, formatted output,
// keys, edited line input, hexadecimal text, millisecond delays and the triple beep.

#include <cstdint>
#include <string>
#include <string_view>

#include "control/console/format.h"
#include "control/timing/timing.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace control {

struct Console {
    platform::Screen& screen;
    platform::Keyboard& keyboard;
    Timing& timing;
};

void set_cursor(Console& c, int row, int column);
void clear_window(Console& c, int top, int left, int bottom, int right);
// The whole screen blank, the cursor at its top left.
void clear_screen(Console& c);
void scroll_window_up(Console& c, int top, int left, int bottom, int right);
void scroll_window_down(Console& c, int top, int left, int bottom, int right);
void draw_single_frame(Console& c, int top, int left, int bottom, int right);
void draw_double_frame(Console& c, int top, int left, int bottom, int right);

// Output at the cursor.
void put_char(Console& c, std::uint8_t ch);
// Shows what was written now: call it before a long pass that writes nothing for a while.
void flush_screen(Console& c);
void put_text(Console& c, std::string_view text);
template <typename... Args>
void print(Console& c, std::string_view fmt, const Args&... args) {
    put_text(c, format(fmt, args...));
}
// Cursor to (row, column), then formatted output.
template <typename... Args>
void print_at(Console& c, int row, int column, std::string_view fmt, const Args&... args) {
    set_cursor(c, row, column);
    put_text(c, format(fmt, args...));
}

// Keys, without echo.
int read_key(Console& c);
bool key_waiting(Console& c);
// Reads a key; an extended key (0 and its code) is read whole, dropped, and reading goes on.
int read_plain_key(Console& c);
// Reads a waiting key, an extended one whole; true when it was escape. A listing polls it
// between its lines.
bool escape_pressed(Console& c);
// Reads one key press; an extended key counts as one press and is consumed whole.
void wait_any_key(Console& c);

// Edited line input of at most size - 1 characters. Returns the count stored. On escape the
// text is the single character 27 and the result is 1.
std::uint16_t read_line(Console& c, std::string& text, std::uint16_t size);

// Value of the leading hexadecimal digits, at most 4 (8); no blanks, prefix or sign.
std::uint16_t parse_hex16(std::string_view text);
std::uint32_t parse_hex32(std::string_view text);

// n unit delays of one fiftieth of a timer tick (about 1.1 ms) on the card's clock, for the
// supplies to settle; n <= 0 waits nothing.
void delay_ms(Console& c, std::int16_t n);
// A pause for the operator to read what is on the screen (or hear the bells): the screen is
// drawn first, and the pause runs on the operator's clock, real whatever the card's clock is.
void operator_pause(Console& c, std::int16_t n);
// Three bells, a pause after each, so that they are heard as three.
void beep3(Console& c);

}  // namespace control
