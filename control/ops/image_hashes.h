#pragma once
// The names archives give an image: its CRC-32 (the polynomial of zlib, gzip and PNG) and its
// SHA-1, beside the 16-bit byte sum the screen has always shown.

#include <cstdint>
#include <span>
#include <string>

namespace control {

struct ImageHashes {
    std::uint16_t checksum = 0;  // the byte sum, modulo 65,536
    std::uint32_t crc32 = 0;
    std::string sha1;  // 40 lower-case hexadecimal digits, as sha1sum prints it
};

std::uint32_t crc32(std::span<const std::uint8_t> bytes);
ImageHashes hash_image(std::span<const std::uint8_t> bytes);

}  // namespace control
