/*
 * Checks that GuardedPortIo passes reads and writes to the inner port I/O and keeps the last byte
 * written at each card port, looked up by its offset from the base 0x2A0.
 */
#include "platform/guarded_port_io.h"

#include <gtest/gtest.h>

#include "tests/support/fake_services.h"

TEST(GuardedPortIo, PassesAccessesOnAndRemembersTheCardPorts) {
    test_support::RecordingPortIo inner;
    platform::GuardedPortIo guarded(inner, 0x2A0);
    guarded.out(0x2A0, 0x30);
    guarded.out(0x2A4, 0x0C);
    guarded.out(0x80, 0x01);  // not a card port: passed on, not remembered
    EXPECT_EQ(guarded.in(0x2A1), 0xFF);
    EXPECT_EQ(inner.accesses.size(), 4u);
    EXPECT_EQ(guarded.last_written(0), std::optional<std::uint8_t>(0x30));
    EXPECT_EQ(guarded.last_written(4), std::optional<std::uint8_t>(0x0C));
    EXPECT_FALSE(guarded.last_written(3).has_value());
    bool ran = false;
    // seize runs its callback at once, and a write through raw reaches the inner port I/O as well.
    guarded.seize([&](platform::PortIo& raw, platform::GuardedPortIo&) {
        raw.out(0x2A0, 0x30);
        ran = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(inner.accesses.size(), 5u);
}
