#include "platform/bios_clock.h"

#include <gtest/gtest.h>

using platform::VirtualBiosClock;

TEST(VirtualBiosClock, ReadsCostTimeAndTicksAt18_2Hz) {
    VirtualBiosClock clock(1000);
    EXPECT_EQ(clock.read_ticks(), 0u);
    EXPECT_EQ(clock.now_ns(), 1000u);
    // One tick lasts 1e9 / 18.2065 ns, about 54925 reads of 1 us.
    std::uint32_t passes = clock.count_passes_while(0);
    EXPECT_NEAR(static_cast<double>(passes), 54925.0, 2.0);
    EXPECT_EQ(clock.read_ticks(), 1u);
}

TEST(VirtualBiosClock, WaitAdvancesAtOnce) {
    VirtualBiosClock clock(1000);
    clock.wait_passes(4'000'000'000u, 0);
    EXPECT_EQ(clock.now_ns(), 4'000'000'000'000ull);
    EXPECT_EQ(clock.read_ticks(), platform::ticks_at(4'000'000'000'000ull));
    EXPECT_EQ(platform::ticks_at(1'000'000'000ull * 100), 1820u);
}
