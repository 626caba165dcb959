/*
 * Computes the names of an image from its bytes: a table-driven CRC-32, a 16-bit byte sum and a
 * SHA-1 digest through nettle, which hash_image renders as hexadecimal text.
 */
#include "control/ops/image_hashes.h"

#include <nettle/sha1.h>

#include <array>
#include <numeric>

namespace control {

namespace {

// The reflected polynomial 0x04C11DB7, a byte at a time.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    // Starting from all ones and inverting at the end, an empty span gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

ImageHashes hash_image(std::span<const std::uint8_t> bytes) {
    ImageHashes hashes;
    // The sum runs in unsigned and is then cut to 16 bits, so it is modulo 65,536 either way: 0xFF
    // and 0x01 give 0x0100.
    hashes.checksum = static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
    hashes.crc32 = crc32(bytes);
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, bytes.size(), bytes.data());
    std::array<std::uint8_t, SHA1_DIGEST_SIZE> digest{};
    sha1_digest(&ctx, digest.size(), digest.data());
    static constexpr char kDigits[] = "0123456789abcdef";
    // High nibble first: the byte 0xA5 becomes "a5".
    for (std::uint8_t b : digest) {
        hashes.sha1 += kDigits[b >> 4];
        hashes.sha1 += kDigits[b & 0xF];
    }
    return hashes;
}

}  // namespace control
