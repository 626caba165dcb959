#pragma once
// The full-screen editor: 24 listing lines of 16 bytes, a cursor on the hexadecimal digits
// (BINARY) or on the characters (ASCII), every change written to the buffer at once.

#include <cstdint>

#include "control/console/console.h"
#include "control/core/programmer.h"

namespace control {

inline constexpr int kEditRows = 24;

// Screen column of each cursor position: 0-31 the two digits of the 16 bytes, 32-47 the
// characters.
int edit_column(int position);

// 24 listing lines from `line_address` at rows 0-23 (the window must lie within the buffer).
void show_edit_page(Console& c, const Buffer& buffer, std::uint32_t line_address);
// One listing line at the cursor, without a line end.
void show_edit_line(Console& c, const Buffer& buffer, std::uint32_t line_address);

// Edits from the line holding `address` (an address beyond the buffer opens at its last line);
// the window never leaves the buffer. Returns on escape, carriage return or line feed.
void edit_buffer(Console& c, Buffer& buffer, std::uint32_t address);

}  // namespace control
