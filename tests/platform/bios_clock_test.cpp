#include "platform/bios_clock.h"

#include <gtest/gtest.h>

using platform::VirtualBiosClock;

TEST(VirtualBiosClock, ReadsCostTimeAndTicksAt18_2Hz) {
    VirtualBiosClock clock(1000);
    EXPECT_EQ(clock.read_ticks(), 0u);
    EXPECT_EQ(clock.now_ns(), 1000u);
    // One tick lasts 1e9 / 18.2065 ns.
    EXPECT_EQ(platform::ticks_at(54'925'000), 0u);
    EXPECT_EQ(platform::ticks_at(54'926'000), 1u);
    EXPECT_EQ(platform::ticks_at(1'000'000'000ull * 100), 1820u);
    // Past 28 hours ns * 182065 no longer fits 64 bits; the count stays exact (11.6 days, and
    // the last nanosecond a 64-bit clock holds, its count wrapped to 32 bits).
    EXPECT_EQ(platform::ticks_at(1'000'000'000'000'000ull), 18'206'500u);
    EXPECT_EQ(platform::ticks_at(UINT64_MAX), 843'196'889u);
}

TEST(VirtualBiosClock, WaitAdvancesExactlyItsLengthAtOnce) {
    VirtualBiosClock clock(1000, 7);
    clock.wait_ns(4'000'000'000'000ull);
    EXPECT_EQ(clock.now_ns(), 4'000'000'000'007ull);
    clock.wait_ns(0);
    EXPECT_EQ(clock.now_ns(), 4'000'000'000'007ull);
    EXPECT_EQ(clock.total_waited_ns(), 4'000'000'000'000ull);
    EXPECT_EQ(clock.read_ticks(), platform::ticks_at(4'000'000'000'007ull));
}
