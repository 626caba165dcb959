/*
 * Checks sim::open_card, which turns the EPROM_CARD value into a simulated card or real I/O ports
 * and reports any other value, or a failure to open the ports, as an error.
 */
#include "sim/card_choice.h"

#include <gtest/gtest.h>

#include "platform/bios_clock.h"

TEST(CardChoice, SimulationIsTheDefaultAndOtherValuesAreRefused) {
    platform::VirtualBiosClock clock;
    for (const char* value : {static_cast<const char*>(nullptr), "", "sim"}) {
        auto choice = sim::open_card(value, clock, 0x300, 1);
        ASSERT_NE(choice.simulated, nullptr);
        // The port interface handed back is the simulated card itself.
        EXPECT_EQ(choice.ports.get(), choice.simulated);
        EXPECT_EQ(choice.simulated->base(), 0x300);
        EXPECT_EQ(choice.simulated->socket_count(), 1);
    }
    auto choice = sim::open_card("Sim", clock, 0x2A0, 4);
    EXPECT_EQ(choice.ports, nullptr);
    EXPECT_EQ(choice.error, "EPROM_CARD must be \"sim\" or \"ports\", not \"Sim\"");
}

TEST(CardChoice, RealCardNeverFallsBackToTheSimulation) {
    platform::VirtualBiosClock clock;
    // Beyond the I/O space the real ports are refused even to root.
    auto choice = sim::open_card("ports", clock, 0xFFFF, 4);
    EXPECT_EQ(choice.ports, nullptr);
    EXPECT_EQ(choice.simulated, nullptr);
    // rfind at position 0 checks that the message starts with this text.
    EXPECT_EQ(choice.error.rfind("cannot open I/O ports 0xFFFF-", 0), 0u) << choice.error;
}
