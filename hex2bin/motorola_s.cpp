#include <array>

#include "hex2bin/readers.h"
#include "records/record_syntax.h"

namespace hex2bin {

ReadOutcome read_motorola_s(RecordLineReader& hex, BinImage& image,
                            std::string_view address_text, std::FILE* console) {
    const std::uint32_t start_address = hex_field(address_text, 8);
    if (console != nullptr) {
        std::fputs("MOTOROLA S1,S2,S3 Hex to Binary converter\n", console);
        std::fprintf(console,
                     "The address not between %08lX and next 256 K bytes will be skip out\n",
                     static_cast<unsigned long>(start_address));
    }
    ReadOutcome outcome;
    std::array<std::uint8_t, records::MaxRecordBytes> bytes;
    std::string_view line;
    while (hex.next(line)) {
        // Only spaces may indent a record; a tab makes the line unreadable.
        std::size_t k = 0;
        while (k < line.size() && line[k] == ' ') ++k;
        if (line_char(line, k) != 'S') continue;
        const char type = line_char(line, k + 1);
        if (type < '0' || type > '9') continue;
        // The check of a record needs no knowledge of its type: its count covers all bytes
        // after it. A count that leaves no room for the address makes a record damaged too.
        const records::CheckedRecord checked =
            records::check_record(line, k + 2, records::SRecordForm, bytes.data());
        const std::size_t header = records::s_record_address_bytes(type) + 2;
        const bool whole = checked.check == records::RecordCheck::ok && checked.size >= header;
        if (!whole && outcome.damaged_records++ == 0) {
            outcome.first_damaged_line = hex.line_number();
        }
        if (type == '7' || type == '8' || type == '9') {
            outcome.end_record = true;
            break;
        }
        if (type != '1' && type != '2' && type != '3') continue;
        // S1, S2 and S3 carry 2, 3 and 4 address bytes; the count also covers the checksum.
        const std::size_t address_bytes = static_cast<std::size_t>(type - '0') + 1;
        const auto count = static_cast<std::int32_t>(line_field(line, k + 2, 2)) -
                           static_cast<std::int32_t>(address_bytes + 1);
        const std::uint32_t address = line_field(line, k + 4, 2 * address_bytes);
        // The window may reach past 0xFFFFFFFF; the offset is taken modulo 2^32 as a signed value.
        const auto offset = static_cast<std::int32_t>(address - start_address);
        if (whole) {
            place_data_record(image, offset, count, bytes.data() + 1 + address_bytes,
                              outcome.image_length);
        } else {
            place_data_record(image, offset, count, line, k + 4 + 2 * address_bytes,
                              outcome.image_length);
        }
    }
    return outcome;
}

}  // namespace hex2bin
