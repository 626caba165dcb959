/*
 * Places record bytes into the 256 KB image and tracks how far it is filled. A record is placed or
 * dropped whole by where its first byte falls (in_window). Bytes that run past the image's end are
 * dropped by image_store, and grow_length caps image_length at ImageSize. A damaged record is read
 * from its line text, two hex digits per byte. The image must be allocated before any store.
 */
#include "hex2bin/hex_image.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace hex2bin {

namespace {

using records::hex_digit;

// hex_field of two characters that are both in the line.
std::uint8_t hex_pair(const char* pair) {
    // A first character that is not a hex digit gives 0.
    const int high = hex_digit(pair[0]);
    if (high < 0) return 0;
    const int low = hex_digit(pair[1]);
    // A bad second digit leaves the first digit alone, so "7G" gives 7, not 0x7G.
    return static_cast<std::uint8_t>(low < 0 ? high : high * 16 + low);
}

bool in_window(std::int32_t offset) {
    return offset >= 0 && offset < static_cast<std::int32_t>(ImageSize);
}

void grow_length(std::int32_t offset, std::int32_t count, std::uint32_t& image_length) {
    // Taken in 64 bits so offset + count cannot overflow. For example, offset 0x3FFF0 with count
    // 0x20 ends at 0x40010, which is capped to 0x40000.
    const std::int64_t end = static_cast<std::int64_t>(offset) + count;
    if (end > image_length) {
        image_length = static_cast<std::uint32_t>(std::min<std::int64_t>(end, ImageSize));
    }
}

}  // namespace

std::uint32_t line_field(std::string_view line, std::size_t position, std::size_t width) {
    return position < line.size() ? hex_field(line.substr(position), width) : 0;
}

char line_char(std::string_view line, std::size_t position) {
    return position < line.size() ? line[position] : '\0';
}

bool BinImage::allocate() {
    // The trailing () zero-fills the array, and nothrow turns a failed allocation into null rather
    // than an exception.
    bytes_.reset(new (std::nothrow) std::uint8_t[ImageSize]());
    return bytes_ != nullptr;
}

void BinImage::clear() { std::fill_n(bytes_.get(), ImageSize, std::uint8_t{0}); }

void BinImage::image_store(std::int64_t offset, const std::uint8_t* data, std::size_t count) {
    if (offset < 0 || offset >= ImageSize) return;
    // Only the room left is copied: offset 0x3FFFE with count 4 stores 2 bytes.
    const std::size_t room = ImageSize - static_cast<std::size_t>(offset);
    std::memcpy(bytes_.get() + offset, data, std::min(count, room));
}

void place_data_record(BinImage& image, std::int32_t offset, std::int32_t count,
                       const std::uint8_t* data, std::uint32_t& image_length) {
    if (!in_window(offset)) return;
    if (count > 0) image.image_store(offset, data, static_cast<std::size_t>(count));
    grow_length(offset, count, image_length);
}

void place_data_record(BinImage& image, std::int32_t offset, std::int32_t count,
                       std::string_view line, std::size_t data_start,
                       std::uint32_t& image_length) {
    if (!in_window(offset)) return;
    // Bytes whose two digits both stand in the line, then any the line holds only in part or
    // not at all.
    const std::size_t whole = line.size() > data_start ? (line.size() - data_start) / 2 : 0;
    std::int32_t i = 0;
    // Both digits of these bytes lie inside the line, so they are read in place without bounds
    // checks.
    for (; i < count && static_cast<std::size_t>(i) < whole; ++i) {
        image.image_store(static_cast<std::int64_t>(offset) + i,
                          hex_pair(line.data() + data_start + 2 * static_cast<std::size_t>(i)));
    }
    // Past the line's end, line_field reads each missing field as 0, so the record still spans its
    // full count.
    for (; i < count; ++i) {
        const auto value = static_cast<std::uint8_t>(
            line_field(line, data_start + 2 * static_cast<std::size_t>(i), 2));
        image.image_store(static_cast<std::int64_t>(offset) + i, value);
    }
    grow_length(offset, count, image_length);
}

bool write_image(const BinImage& image, platform::OutputFile& bin_file, std::uint32_t image_length) {
    // Only the filled prefix is written; an image_length of 0 writes nothing.
    return bin_file.write(image.bytes(), image_length);
}

}  // namespace hex2bin
