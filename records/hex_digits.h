#pragma once
// Hexadecimal text as the record readers take it: one digit table for every reader.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace records {

// The value of each character as a hexadecimal digit, 0xFF for any other character.
inline constexpr std::array<std::uint8_t, 256> DigitValue = [] {
    std::array<std::uint8_t, 256> value{};
    value.fill(0xFF);
    for (int c = 0; c < 10; ++c) value['0' + c] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) {
        value['A' + c] = static_cast<std::uint8_t>(10 + c);
        value['a' + c] = static_cast<std::uint8_t>(10 + c);
    }
    return value;
}();

// The digit's value, or -1 when `c` is no hexadecimal digit.
inline int hex_digit(char c) {
    const std::uint8_t value = DigitValue[static_cast<unsigned char>(c)];
    return value == 0xFF ? -1 : value;
}

// Value of the leading hexadecimal digits among the first `width` characters of `text`: a text
// that begins with a non-digit gives 0, "12G4" gives 0x12.
std::uint32_t hex_field(std::string_view text, std::size_t width);

// Decodes up to `count` pairs of digits from the start of `text` into `out` and stops at the
// first pair that is not two digits or at the end of the text. Returns the pairs decoded.
std::size_t decode_hex_pairs(std::string_view text, std::size_t count, std::uint8_t* out);

}  // namespace records
