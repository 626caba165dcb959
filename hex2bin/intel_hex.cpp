/*
 * Reads Intel hex lines and places each 00 data record at its address plus the current base, less
 * the window start of segment × 16. Every ':' line is checked, and a damaged one is counted but
 * still used. Its type is taken from the raw characters 7 and 8, and 02 or 04 records reset the
 * base. Reading stops at an 01 record or at the end of the input.
 */
#include <array>

#include "hex2bin/readers.h"
#include "records/record_syntax.h"

namespace hex2bin {

ReadOutcome read_intel_hex(RecordLineReader& hex, BinImage& image, std::string_view address_text,
                           std::FILE* console) {
    // Segment "1000" starts the window at 0x10000.
    const auto code_segment = static_cast<std::uint16_t>(hex_field(address_text, 4));
    if (console != nullptr) {
        std::fputs("INTEL Extended Hex to Binary converter\n", console);
        std::fprintf(console,
                     "The address not between %04X:0000 and next 256 K bytes will be skip out\n",
                     static_cast<unsigned>(code_segment));
    }
    ReadOutcome outcome;
    // Set by the later of an extended segment (02) and an extended linear (04) address record.
    std::uint32_t base = 0;
    std::array<std::uint8_t, records::MaxRecordBytes> bytes;
    std::string_view line;
    while (hex.next(line)) {
        if (line_char(line, 0) != ':') continue;
        const records::CheckedRecord checked =
            records::check_record(line, 1, records::IntelForm, bytes.data());
        const bool whole = checked.check == records::RecordCheck::ok;
        // The post-increment records the line of the first damaged record only.
        if (!whole && outcome.damaged_records++ == 0) {
            outcome.first_damaged_line = hex.line_number();
        }
        // Only types whose first digit is '0' are handled; others are skipped.
        if (line_char(line, 7) != '0') continue;
        const char type = line_char(line, 8);
        if (type == '1') {
            outcome.end_record = true;
            break;
        }
        if (type == '2') {
            // Segment 0x1234 gives base 0x12340.
            base = line_field(line, 9, 4) << 4;
        } else if (type == '4') {
            // 0x0001 gives base 0x10000.
            base = line_field(line, 9, 4) << 16;
        } else if (type == '0') {
            const auto count = static_cast<std::int32_t>(line_field(line, 1, 2));
            const std::uint32_t address = line_field(line, 3, 4);
            // Addresses run on linearly past the end of a segment; nothing wraps at 64 KB. The
            // offset is taken modulo 2^32 as a signed value.
            const auto offset = static_cast<std::int32_t>(base + address - code_segment * 16u);
            if (whole) {
                // Decoded bytes 0–3 are the count, the two address bytes and the type.
                place_data_record(image, offset, count, bytes.data() + 4, outcome.image_length);
            } else {
                place_data_record(image, offset, count, line, 9, outcome.image_length);
            }
        }
    }
    return outcome;
}

}  // namespace hex2bin
