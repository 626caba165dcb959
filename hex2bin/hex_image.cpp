#include "hex2bin/hex_image.h"

#include <algorithm>
#include <array>
#include <new>

namespace hex2bin {

namespace {

// The value of each character as a hexadecimal digit, -1 for any other character.
constexpr std::array<std::int8_t, 256> DigitValue = [] {
    std::array<std::int8_t, 256> value{};
    value.fill(-1);
    for (int c = 0; c < 10; ++c) value['0' + c] = static_cast<std::int8_t>(c);
    for (int c = 0; c < 6; ++c) {
        value['A' + c] = static_cast<std::int8_t>(10 + c);
        value['a' + c] = static_cast<std::int8_t>(10 + c);
    }
    return value;
}();

int hex_digit(char c) { return DigitValue[static_cast<unsigned char>(c)]; }

// hex_field of two characters that are both in the line.
std::uint8_t hex_pair(const char* pair) {
    const int high = hex_digit(pair[0]);
    if (high < 0) return 0;
    const int low = hex_digit(pair[1]);
    return static_cast<std::uint8_t>(low < 0 ? high : high * 16 + low);
}

constexpr std::size_t WritePiece = 512;

}  // namespace

std::uint32_t hex_field(std::string_view text, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width && i < text.size(); ++i) {
        const int digit = hex_digit(text[i]);
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::uint32_t line_field(std::string_view line, std::size_t position, std::size_t width) {
    return position < line.size() ? hex_field(line.substr(position), width) : 0;
}

char line_char(std::string_view line, std::size_t position) {
    return position < line.size() ? line[position] : '\0';
}

bool BinImage::allocate() {
    bytes_.reset(new (std::nothrow) std::uint8_t[ImageSize]());
    return bytes_ != nullptr;
}

void BinImage::clear() { std::fill_n(bytes_.get(), ImageSize, std::uint8_t{0}); }

void place_data_record(BinImage& image, std::int32_t offset, std::int32_t count,
                       std::string_view line, std::size_t data_start,
                       std::uint32_t& image_length) {
    // A record is placed or skipped whole by where its first byte falls.
    if (offset < 0 || offset >= static_cast<std::int32_t>(ImageSize)) return;
    // Bytes whose two digits both stand in the line, then any the line holds only in part.
    const std::size_t whole = line.size() > data_start ? (line.size() - data_start) / 2 : 0;
    std::int32_t i = 0;
    for (; i < count && static_cast<std::size_t>(i) < whole; ++i) {
        image.image_store(static_cast<std::int64_t>(offset) + i,
                          hex_pair(line.data() + data_start + 2 * static_cast<std::size_t>(i)));
    }
    for (; i < count; ++i) {
        const auto value = static_cast<std::uint8_t>(
            line_field(line, data_start + 2 * static_cast<std::size_t>(i), 2));
        image.image_store(static_cast<std::int64_t>(offset) + i, value);
    }
    const std::int64_t end = static_cast<std::int64_t>(offset) + count;
    if (end > image_length) {
        image_length = static_cast<std::uint32_t>(std::min<std::int64_t>(end, ImageSize));
    }
}

bool write_image(const BinImage& image, std::FILE* bin_file, std::uint32_t image_length) {
    for (std::uint32_t done = 0; done < image_length;) {
        const std::size_t piece = std::min<std::size_t>(WritePiece, image_length - done);
        if (std::fwrite(image.bytes() + done, 1, piece, bin_file) != piece) return false;
        done += static_cast<std::uint32_t>(piece);
    }
    return true;
}

}  // namespace hex2bin
