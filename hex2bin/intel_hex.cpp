#include "hex2bin/readers.h"

namespace hex2bin {

std::uint32_t read_intel_hex(RecordLineReader& hex, BinImage& image,
                             std::string_view address_text, std::FILE* console) {
    const auto code_segment = static_cast<std::uint16_t>(hex_field(address_text, 4));
    if (console != nullptr) {
        std::fputs("INTEL Extended Hex to Binary converter\n", console);
        std::fprintf(console,
                     "The address not between %04X:0000 and next 256 K bytes will be skip out\n",
                     static_cast<unsigned>(code_segment));
    }
    std::uint32_t image_length = 0;
    std::uint16_t current_segment = 0;
    std::string_view line;
    while (hex.next(line)) {
        if (line_char(line, 0) != ':' || line_char(line, 7) != '0') continue;
        const char type = line_char(line, 8);
        if (type == '1') break;
        if (type == '2') {
            current_segment = static_cast<std::uint16_t>(line_field(line, 9, 4));
        } else if (type == '0') {
            const auto count = static_cast<std::int32_t>(line_field(line, 1, 2));
            const auto address = static_cast<std::int32_t>(line_field(line, 3, 4));
            // Addresses run on linearly past the end of a segment; nothing wraps at 64 KB.
            const std::int32_t offset = current_segment * 16 + address - code_segment * 16;
            place_data_record(image, offset, count, line, 9, image_length);
        }
    }
    return image_length;
}

}  // namespace hex2bin
