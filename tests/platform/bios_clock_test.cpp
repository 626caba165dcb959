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
