#pragma once
// The editor's ASCII and binary searches over a buffer range.

#include <cstdint>
#include <string>
#include <string_view>

#include "control/console/console.h"
#include "control/core/programmer.h"

namespace control {

// Prints (line feed, "%05lX") every address from start to end at which the pattern's bytes
// lie in the buffer. The start is tried even when end lies below it; a match may run past end
// but never past the buffer's last byte. An empty pattern matches everywhere.
void search_buffer(Console& c, const Buffer& buffer, std::uint32_t start, std::uint32_t end,
                   std::string_view pattern);

// Pairs of hexadecimal digits as bytes, at most 7; a pair that reads as 0 (00, a pair that
// begins with a non-digit, the text's end) ends the pattern. A last single digit is a byte.
std::string hex_text_to_bytes(std::string_view text);

}  // namespace control
