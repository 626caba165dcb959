/*
 * Checks the CP437 tables both ways: chosen bytes against the characters they show, then that the
 * reverse lookup gives back each byte from 1 to 255, and what it returns for a character outside
 * the set.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>

using platform::cp437_to_unicode;
using platform::unicode_to_cp437;

TEST(Cp437, SpotChecks) {
    struct Case {
        std::uint8_t byte;
        char32_t shown;
    };
    const Case cases[] = {
        {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x00, U' '},
        {0x01, U'\u263A'}, {0x7F, U'\u2302'}, {0x81, U'\u00FC'}, {0xB3, U'\u2502'},
        {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
        {0xDA, U'\u250C'}, {0xD9, U'\u2518'}, {0xDB, U'\u2588'}, {0xB0, U'\u2591'},
        {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437_to_unicode(c.byte), c.shown) << "byte 0x" << std::hex << int(c.byte);
    }
}

// Byte 0 stays out of the loop because it shows as a space, as 0x20 does, and a space can map back
// to only one byte, 0x20.
TEST(Cp437, EveryByteButTheBlankIsAnotherCharacterAndMapsBack) {
    for (int c = 1; c < 256; ++c) {
        auto byte = static_cast<std::uint8_t>(c);
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(byte)), byte) << "byte 0x" << std::hex << c;
    }
    EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
    EXPECT_EQ(unicode_to_cp437(U'\u20AC'), std::nullopt);  // the euro sign is not in the set
}
