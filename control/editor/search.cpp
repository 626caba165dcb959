/*
 * Prints every buffer address where a byte pattern lies, and turns typed pairs of hexadecimal
 * digits into such a pattern for the binary search.
 */
#include "control/editor/search.h"

#include <algorithm>

#include "control/editor/buffer_range.h"

namespace control {

namespace {
constexpr std::size_t kMaxPatternBytes = 7;
}

void search_buffer(Console& c, const Buffer& buffer, std::uint32_t start, std::uint32_t end,
                   std::string_view pattern) {
    if (start > kBufferLast) return;
    // The range end is cut to the buffer's last byte but never below start, so start 0x100 with
    // end 0x50 gives last 0x100 and exactly one address is tried.
    const std::uint32_t last = std::max(start, std::min(end, kBufferLast));
    const std::uint32_t n = static_cast<std::uint32_t>(pattern.size());
    for (std::uint32_t a = start; a <= last; ++a) {
        if (n > kBufferSize - a) break;  // the rest of the buffer is shorter than the pattern
        if (std::equal(pattern.begin(), pattern.end(), buffer.begin() + a,
                       [](char p, std::uint8_t b) { return static_cast<std::uint8_t>(p) == b; }))
            print(c, "\n%05lX", a);
    }
}

std::string hex_text_to_bytes(std::string_view text) {
    std::string bytes;
    // At most seven pairs are read; for "4142" the third pair lies past the text, reads as 0 and
    // stops the loop, giving the two bytes 0x41 0x42.
    for (std::size_t k = 0; k < kMaxPatternBytes; ++k) {
        const std::size_t at = 2 * k;
        const auto byte =
            static_cast<std::uint8_t>(at < text.size() ? parse_hex16(text.substr(at, 2)) : 0);
        if (byte == 0) break;
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

}  // namespace control
