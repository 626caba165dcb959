#pragma once
// Code page 437, the PC's character set, as Unicode: the screen model holds cp437 bytes and the
// terminal shows them as Unicode characters.

#include <cstdint>
#include <optional>

namespace platform {

// The Unicode code point that shows code-page-437 byte `c` (box drawing, blocks, accents...).
// Byte 0 shows as a blank, as on the PC's screen.
char32_t cp437_to_unicode(std::uint8_t c);

// The code-page-437 byte that shows code point `u`, if there is one.
std::optional<std::uint8_t> unicode_to_cp437(char32_t u);

}  // namespace platform
