#include "records/record_syntax.h"

#include "records/hex_digits.h"

namespace records {

CheckedRecord check_record(std::string_view line, std::size_t first, RecordForm form,
                           std::uint8_t* bytes) {
    CheckedRecord record;
    const std::string_view digits = first < line.size() ? line.substr(first) : std::string_view();
    std::size_t decoded = decode_hex_pairs(digits, 1, bytes);
    if (decoded == 1) {
        record.size = bytes[0] + form.bytes_beyond_count;
        decoded += decode_hex_pairs(digits.substr(2), record.size - 1, bytes + 1);
    }
    if (decoded == 0 || decoded < record.size) {
        // Past the last whole pair: a lone digit and then only the line end means the line was
        // cut short; anything else is a character that has no place in a record.
        std::size_t p = 2 * decoded;
        while (p < digits.size() && hex_digit(digits[p]) >= 0) ++p;
        while (p < digits.size() && is_blank(digits[p])) ++p;
        record.check = p == digits.size() ? RecordCheck::short_line : RecordCheck::bad_digit;
        return record;
    }
    record.end = first + 2 * record.size;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < record.size; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    record.check = sum == form.byte_sum ? RecordCheck::ok : RecordCheck::bad_checksum;
    return record;
}

std::string_view trim_blanks(std::string_view line) {
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
    return line;
}

std::size_t s_record_address_bytes(char type) {
    switch (type) {
        case '0': case '1': case '5': case '9': return 2;
        case '2': case '6': case '8': return 3;
        case '3': case '7': return 4;
        default: return 0;
    }
}

}  // namespace records
