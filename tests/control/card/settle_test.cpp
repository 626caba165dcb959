#include "control/card/settle.h"

#include <gtest/gtest.h>

using namespace control;

// Virtual time moves by exactly the wait; real time by at least it, however busy the machine.
TEST(Settle, WaitsAtLeastTheTimeAskedOnEitherClock) {
    platform::VirtualBiosClock virtual_clock(1000, 5000);
    settle_ns(virtual_clock, kPulseSetupHoldNs);
    EXPECT_EQ(virtual_clock.now_ns(), 5000 + kPulseSetupHoldNs);
    EXPECT_EQ(virtual_clock.total_waited_ns(), 0u);  // not one of the timed delays

    platform::RealBiosClock real_clock;
    for (std::uint64_t ns : {std::uint64_t{2000}, std::uint64_t{200000}}) {
        const std::uint64_t start = real_clock.now_ns();
        settle_ns(real_clock, ns);
        EXPECT_GE(real_clock.now_ns() - start, ns);
    }
}
