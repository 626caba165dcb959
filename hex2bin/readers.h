#pragma once
// The two record readers of the converter. Each prints its two header lines to `console` (none
// when it is null), reads lines until its end record or the end of the input, places data
// records by the window rule, and counts the damaged records it read on the way.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "hex2bin/hex_image.h"
#include "records/record_lines.h"

namespace hex2bin {

using records::RecordLineReader;

struct ReadOutcome {
    std::uint32_t image_length = 0;  // 0 when no record was placed
    // Records whose checksum does not match or whose line ends before the bytes their count
    // announces (they are placed all the same), and the line of the first of them.
    std::size_t damaged_records = 0;
    std::size_t first_damaged_line = 0;
    // The end record was read; without it the file may have been cut short.
    bool end_record = false;
};

// Intel extended hex; the window begins at segment `address_text` (first 4 characters) x 16.
ReadOutcome read_intel_hex(RecordLineReader& hex, BinImage& image, std::string_view address_text,
                           std::FILE* console);

// Motorola S1/S2/S3; the window begins at the address `address_text` (first 8 characters).
ReadOutcome read_motorola_s(RecordLineReader& hex, BinImage& image,
                            std::string_view address_text, std::FILE* console);

}  // namespace hex2bin
