#pragma once
// The two record readers. Each prints its two header lines to `console` (none when it is null),
// reads lines until its end record or the end of the input, places data records by the window
// rule and returns the image length (0 when no record was placed).

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "hex2bin/hex_image.h"
#include "hex2bin/record_lines.h"

namespace hex2bin {

// Intel extended hex; the window begins at segment `address_text` (first 4 characters) x 16.
std::uint32_t read_intel_hex(RecordLineReader& hex, BinImage& image,
                             std::string_view address_text, std::FILE* console);

// Motorola S1/S2/S3; the window begins at the address `address_text` (first 8 characters).
std::uint32_t read_motorola_s(RecordLineReader& hex, BinImage& image,
                              std::string_view address_text, std::FILE* console);

}  // namespace hex2bin
