#include "hex2bin/hex_image.h"

#include <algorithm>
#include <new>

namespace hex2bin {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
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

void BinImage::image_store(std::int64_t offset, std::uint8_t value) {
    if (offset >= 0 && offset < ImageSize) bytes_[static_cast<std::size_t>(offset)] = value;
}

void place_data_record(BinImage& image, std::int32_t offset, std::int32_t count,
                       std::string_view line, std::size_t data_start,
                       std::uint32_t& image_length) {
    // A record is placed or skipped whole by where its first byte falls.
    if (offset < 0 || offset >= static_cast<std::int32_t>(ImageSize)) return;
    for (std::int32_t i = 0; i < count; ++i) {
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
