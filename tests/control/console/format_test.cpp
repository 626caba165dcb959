/*
 * Checks the printf-style conversions the screens use. h keeps the low 16 bits and l the low 32,
 * so wider arguments lose their high digits, while width, zero fill, strings, characters and %%
 * behave as in printf.
 */
#include "control/console/format.h"

#include <gtest/gtest.h>

using control::format;

TEST(Format, ConversionsOfTheScreens) {
    EXPECT_EQ(format("%hX", std::uint16_t{0x2A0}), "2A0");
    EXPECT_EQ(format("%04hX", std::uint32_t{0x12345}), "2345");  // h keeps the low 16 bits
    EXPECT_EQ(format("%02hX ", 0x0A), "0A ");
    EXPECT_EQ(format("%04lX", std::uint32_t{0x1FFF}), "1FFF");
    EXPECT_EQ(format("%05lX", std::uint32_t{0x10000}), "10000");
    EXPECT_EQ(format("%05lX", std::uint64_t{0x123456789}), "23456789");
    EXPECT_EQ(format("#%d  Ok   %04hX", 3, 0xFF), "#3  Ok   00FF");
    EXPECT_EQ(format("%hX.%s  %s", 10, "x256HV", std::string("21V")), "A.x256HV  21V");
    EXPECT_EQ(format("%d%%", -42), "-42%");
    EXPECT_EQ(format("[%c]", 'Q'), "[Q]");
    EXPECT_EQ(format("%hX", std::uint32_t{0xFFFFFFFF}), "FFFF");  // 0 - 1 shown as 16 bits
}
