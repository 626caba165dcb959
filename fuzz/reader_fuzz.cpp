// Any HEX file and any address answer: the reader must not crash, hang or read outside its
// input, and everything it places must lie inside the image length it returns.
//
// Input layout: byte 0 gives the address text's length (0-15), that many bytes of address
// text follow, the rest is the HEX file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "hex2bin/hex_image.h"
#include "hex2bin/readers.h"
#include "records/record_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t address_length = std::min<std::size_t>(data[0] % 16, size - 1);
    const char* text = reinterpret_cast<const char*>(data) + 1;
    const std::string_view address(text, address_length);
    const std::string_view hex(text + address_length, size - 1 - address_length);

    // One image for all runs: allocating 256 KB each time would slow the fuzzing down.
    static hex2bin::BinImage image;
    static const bool allocated = image.allocate();
    static const std::uint8_t zeros[hex2bin::ImageSize] = {};
    if (!allocated) return 0;
    image.clear();
    hex2bin::RecordLineReader lines(hex);
    const hex2bin::ReadOutcome read =
        FUZZ_MOTOROLA ? hex2bin::read_motorola_s(lines, image, address, nullptr)
                      : hex2bin::read_intel_hex(lines, image, address, nullptr);
    const std::uint32_t length = read.image_length;
    if ((read.damaged_records == 0) != (read.first_damaged_line == 0)) std::abort();
    if (length > hex2bin::ImageSize) std::abort();
    const std::uint8_t* bytes = image.bytes();
    if (std::memcmp(bytes + length, zeros, hex2bin::ImageSize - length) != 0) {
        std::abort();  // a placed byte the output would leave out
    }
    return 0;
}
