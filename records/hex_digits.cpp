/*
 * Decodes hexadecimal text through the shared DigitValue table: hex_field reads a number from a
 * fixed-width field, and decode_hex_pairs turns digit pairs into bytes.
 */
#include "records/hex_digits.h"

namespace records {

std::uint32_t hex_field(std::string_view text, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && i < text.size(); ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::size_t decode_hex_pairs(std::string_view text, std::size_t count, std::uint8_t* out) {
    // An odd last character is never read: for "1A2" with count 5, pairs is 1, out[0] becomes 0x1A
    // and 1 is returned.
    const std::size_t pairs = text.size() / 2 < count ? text.size() / 2 : count;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::uint8_t high = DigitValue[p[2 * i]];
        const std::uint8_t low = DigitValue[p[2 * i + 1]];
        // A non-digit has its top bit set, a digit never.
        if ((high | low) & 0x80) return i;
        out[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return pairs;
}

}  // namespace records
