#include "control/card/delay.h"

#include <gtest/gtest.h>

using namespace control;

TEST(DelayCalibration, CountsFromTheCounter) {
    struct Case {
        std::uint32_t counter;
        DelayCount expected;  // 50ms, 1ms, 500us, 100us
    };
    const Case cases[] = {
        {149, {150, 3, 1, 2}},
        {499, {500, 10, 5, 2}},
        {48, {426, 9, 5, 2}},     // U = 0: all defaults
        {49, {50, 1, 5, 2}},      // U = 1: 500us and 100us keep their defaults
        {65535, {65500, 1310, 655, 132}},  // counted in 32 bits: no wrap
        {2'499'999, {2'500'000, 50'000, 25'000, 5'001}},  // a fast machine
    };
    for (const Case& k : cases) {
        DelayCount d = delay_counts_from_counter(k.counter);
        EXPECT_EQ(d.delay_50ms, k.expected.delay_50ms) << k.counter;
        EXPECT_EQ(d.delay_1ms, k.expected.delay_1ms) << k.counter;
        EXPECT_EQ(d.delay_500us, k.expected.delay_500us) << k.counter;
        EXPECT_EQ(d.delay_100us, k.expected.delay_100us) << k.counter;
    }
}

TEST(DelayCalibration, MeasuresOneWholeTickOfTheClock) {
    platform::VirtualBiosClock clock(1000, 12'345'678);  // start inside a tick
    Timing timing(clock);
    calibrate_delays(timing);
    // A tick of 54925 us read every 1 us: U = 54925 / 50 = 1098.
    EXPECT_EQ(timing.count.delay_1ms, 1098u);
    EXPECT_EQ(timing.count.delay_50ms, 54900u);
    EXPECT_EQ(timing.count.delay_500us, 549u);
    EXPECT_EQ(timing.count.delay_100us, 110u);
    EXPECT_EQ(timing.clock_reference + 1, clock.read_ticks());

    // The delays then last what they say, within a pass.
    std::uint64_t t0 = clock.now_ns();
    delay_50ms(timing);
    EXPECT_NEAR(static_cast<double>(clock.now_ns() - t0), 54.9e6, 2e3);
    t0 = clock.now_ns();
    delay_100us(timing);
    EXPECT_EQ(clock.now_ns() - t0, 109'000u);
}

TEST(DelayCalibration, CountOfOneWaitsNothing) {
    platform::VirtualBiosClock clock(1000);
    Timing timing(clock);
    timed_wait(timing, 1);
    timed_wait(timing, 0);
    EXPECT_EQ(clock.now_ns(), 0u);
    timed_wait(timing, 2);
    EXPECT_EQ(clock.now_ns(), 1000u);
}
