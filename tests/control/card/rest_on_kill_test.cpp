#include <gtest/gtest.h>

#include "control/card/card.h"
#include "sim/simulated_card.h"

using namespace control;

namespace {

// A card left mid-pulse: Vcc raised and on, Vpp on, CE low, socket 2 enabled, data bus driven.
void leave_mid_pulse(Card& card) {
    card_init(card);
    vcc_high(card);
    vcc_on(card);
    vpp_on(card);
    data_bus_output(card, false);
    write_data(card, 0x00);
    ce_on(card);
    select_socket(card, 1);
}

}  // namespace

TEST(RestOnKill, TheSimulatedCardEndsAtRest) {
    platform::VirtualBiosClock clock;
    sim::SimulatedCard sim_card(clock, 0x2A0, 4);
    platform::GuardedPortIo guarded(sim_card, 0x2A0);
    Card card(guarded);
    card.ports = card_ports_for(0x2A0);
    leave_mid_pulse(card);
    ASSERT_TRUE(sim_card.vpp_on());
    ASSERT_TRUE(sim_card.bus_output());

    bool then_ran = false;
    seize_card_at_rest(guarded, card.ports, [&] {
        then_ran = true;
        // Vpp went off before Vcc, and the card ends with nothing driven.
        EXPECT_FALSE(sim_card.vpp_on());
        EXPECT_EQ(sim_card.vcc_mv(), 0);
        EXPECT_FALSE(sim_card.bus_output());
        EXPECT_EQ(sim_card.ppi().port_a, PA_VCC_OFF | PA_VPP_OFF);
        EXPECT_EQ(sim_card.ppi().port_c & PC_VCC_HIGH, 0);
    });
    EXPECT_TRUE(then_ran);
    EXPECT_TRUE(sim_card.hazards().empty()) << sim_card.hazard_report();
}

TEST(RestOnKill, AnUntouchedCardIsLeftAlone) {
    platform::VirtualBiosClock clock;
    sim::SimulatedCard sim_card(clock, 0x2A0, 1);
    sim_card.set_tracing(true);
    platform::GuardedPortIo guarded(sim_card, 0x2A0);
    seize_card_at_rest(guarded, card_ports_for(0x2A0), [] {});
    EXPECT_TRUE(sim_card.trace().empty());
}
