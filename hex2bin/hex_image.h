#pragma once
// The converter's image of its 256 KB window and the window rule that both record readers
// share.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "platform/files/output_file.h"
#include "records/hex_digits.h"

namespace hex2bin {

using records::hex_field;

// Size of the window and of the image.
constexpr std::uint32_t ImageSize = 0x40000;

// The field of `width` characters at `position` of a record line. Characters past the end of
// the line do not exist for the readers: a field that starts there is 0.
std::uint32_t line_field(std::string_view line, std::size_t position, std::size_t width);

// The character at `position` of a record line, or '\0' past its end.
char line_char(std::string_view line, std::size_t position);

class BinImage {
public:
    // Obtains the cleared image; false when memory is short.
    bool allocate();
    // Back to all 0x00, so that one image can serve many conversions.
    void clear();
    // Offsets outside the image are dropped.
    void image_store(std::int64_t offset, std::uint8_t value) {
        if (offset >= 0 && offset < ImageSize) bytes_[static_cast<std::size_t>(offset)] = value;
    }
    // Stores `count` bytes from `offset` on, dropping those past the image's end.
    void image_store(std::int64_t offset, const std::uint8_t* data, std::size_t count);
    const std::uint8_t* bytes() const { return bytes_.get(); }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
};

// The window rule for one data record of `count` bytes (negative when an S-record's count is
// smaller than its header) whose first byte has window offset `offset`: it is placed or
// skipped whole by where its first byte falls, and `image_length` grows to its end, never past
// ImageSize. The bytes come from `data` when the record is whole; otherwise byte i is the
// two-digit field at `data_start` + 2i of `line` as it stands.
void place_data_record(BinImage& image, std::int32_t offset, std::int32_t count,
                       const std::uint8_t* data, std::uint32_t& image_length);
void place_data_record(BinImage& image, std::int32_t offset, std::int32_t count,
                       std::string_view line, std::size_t data_start,
                       std::uint32_t& image_length);

// Writes image bytes 0 to `image_length` - 1; false when they were not all written.
bool write_image(const BinImage& image, platform::OutputFile& bin_file, std::uint32_t image_length);

}  // namespace hex2bin
