#include "control/card/delay.h"

#include <gtest/gtest.h>

#include "control/console/console.h"

using namespace control;

// On the virtual clock every wait advances time by exactly its length, and nothing else does.
TEST(Delays, LastExactlyTheirLengthOnTheVirtualClock) {
    struct Case {
        const char* name;
        void (*delay)(Timing&);
        std::uint64_t ns;
    };
    const Case cases[] = {
        {"delay_50ms", delay_50ms, 54'925'000},  // one tick
        {"delay_1ms", delay_1ms, 1'098'500},     // a fiftieth of a tick
        {"delay_500us", delay_500us, 549'250},
        {"delay_100us", delay_100us, 110'850},  // a tenth of a unit plus one pass
    };
    platform::VirtualBiosClock clock(1000, 12'345'678);
    Timing timing(clock);
    for (const Case& k : cases) {
        const std::uint64_t before = clock.now_ns();
        k.delay(timing);
        EXPECT_EQ(clock.now_ns() - before, k.ns) << k.name;
    }
}

TEST(Delays, UnitWaitsAreOneWaitOnTheirOwnClock) {
    platform::VirtualBiosClock card(1000), operator_clock(1000);
    Timing timing(card, operator_clock);
    wait_units(timing, 200);
    EXPECT_EQ(card.now_ns(), 200 * kUnitNs);
    wait_units(timing, 0);
    wait_units(timing, -5);
    EXPECT_EQ(card.now_ns(), 200 * kUnitNs);
    EXPECT_EQ(operator_clock.now_ns(), 0u);

    operator_wait_units(timing, 1000);
    EXPECT_EQ(operator_clock.now_ns(), 1000 * kUnitNs);
    EXPECT_EQ(card.now_ns(), 200 * kUnitNs);
}
