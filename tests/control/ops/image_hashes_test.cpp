// The names of an image against values other tools give (zlib's crc32, sha1sum).

#include "control/ops/image_hashes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The expected checksums are 16-bit byte sums: "123456789" adds 0x31 to 0x39 to 477 (0x01DD), 8 KB
// of 0xFF gives 0x1FE000 and keeps 0xE000, and the ramp's 256 blocks of 0x7F80 give 0x7F8000 and
// keep 0x8000.
TEST(ImageHashes, AgreeWithTheValuesOfZlibAndSha1sum) {
    std::vector<std::uint8_t> ramp(0x10000);
    // The cast keeps the low eight bits, so the ramp counts 00 to FF and repeats 256 times.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i);
    const std::string digits = "123456789";
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint16_t checksum;
        std::uint32_t crc32;
        const char* sha1;
    };
    const Case cases[] = {
        {"nothing", {}, 0x0000, 0x00000000, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"the check string",
         {digits.begin(), digits.end()},
         0x01DD,
         0xCBF43926,
         "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
        {"a blank 8 KB chip", std::vector<std::uint8_t>(0x2000, 0xFF), 0xE000, 0xB4293435,
         "5e2b96c19c4f5c63a5afa2de504d29fe64a4c908"},
        {"64 KB of 00", std::vector<std::uint8_t>(0x10000, 0x00), 0x0000, 0xD7978EEB,
         "1adc95bebe9eea8c112d40cd04ab7a8d75c4f961"},
        {"64 KB counting up", ramp, 0x8000, 0xB11DE6A1, "f04977267a391b2c8f7ad8e070f149bc19b0fc25"},
    };
    for (const Case& c : cases) {
        // The case's name is printed with any failure, since the loop runs every case in one test.
        SCOPED_TRACE(c.name);
        const control::ImageHashes h = control::hash_image(c.bytes);
        EXPECT_EQ(h.checksum, c.checksum);
        EXPECT_EQ(h.crc32, c.crc32);
        EXPECT_EQ(h.sha1, c.sha1);
    }
}
