#include <gtest/gtest.h>

#include "card_fixture.h"

using namespace sim_test;
using sim::HazardKind;

namespace {

std::vector<HazardKind> kinds(const std::vector<sim::Hazard>& hazards) {
    std::vector<HazardKind> result;
    for (const auto& hazard : hazards) result.push_back(hazard.kind);
    return result;
}

}  // namespace

TEST_F(CardTest, DeviceSeesItsOwnPinNumbersAndOnlyWhatChanged) {
    rest(0x3C);  // the 2 KB pattern
    FakeDevice small(24, 26000);
    card.plug(1, small);
    ASSERT_EQ(small.calls.size(), 1u);
    EXPECT_EQ(small.calls[0].changed, 0x1FFFFFEu);  // pins 1-24
    EXPECT_EQ(small.calls[0].pins.count(), 24);

    card.set_tracing(true);
    out(kPortA, 0x30 | 0x80);  // CE on: socket pin 20 is the device's pin 18
    ASSERT_EQ(small.calls.size(), 2u);
    EXPECT_EQ(small.calls[1].changed, 1u << 18);
    EXPECT_TRUE(small.calls[1].pins[18].low());
    EXPECT_EQ(small.calls[1].time_ns, card.trace().back().time_ns);

    out(kPortA, 0x10 | 0x80);  // Vpp on: socket pins 22 and 23 are the device's 20 and 21
    EXPECT_EQ(small.calls[2].changed, (1u << 20) | (1u << 21));
    EXPECT_EQ(small.calls[2].pins[21].mv, 12500);
    out(kPortA, 0x10 | 0x80);  // no change, no call
    EXPECT_EQ(small.calls.size(), 3u);

    FakeDevice large(28, 26000);
    card.plug(0, large);
    out(kPortA, 0x10 | 0x80 | 0x01);  // socket 1 selected: only its own pin 22 changes
    ASSERT_EQ(large.calls.size(), 2u);
    EXPECT_EQ(large.calls[1].changed, 1u << 22);
    EXPECT_TRUE(large.calls[1].pins[22].low());
    EXPECT_EQ(small.calls.size(), 3u);
}

TEST_F(CardTest, SocketsDriveTheSharedDataBus) {
    rest();
    FakeDevice first(28, 14000, 0x5A);
    FakeDevice third(28, 14000, 0x3C);
    card.plug(0, first);
    card.plug(2, third);
    out(kPortA, 0x80 | 0x20 | 0x01);  // Vcc on, CE on, socket 1 selected
    EXPECT_EQ(in(kPortB), 0x5A);
    EXPECT_TRUE(card.pin(3, 12).high());  // D1 of an empty socket carries the bus too
    EXPECT_TRUE(card.pin(3, 11).low());
    EXPECT_TRUE(card.hazards().empty()) << card.hazard_report();

    out(kPortA, 0x80 | 0x20 | 0x05);  // both selected: a low bit wins
    EXPECT_EQ(in(kPortB), 0x5A & 0x3C);
    ASSERT_EQ(card.hazards().size(), 1u);
    EXPECT_EQ(card.hazards()[0].kind, HazardKind::SocketContention);
    EXPECT_EQ(card.hazards()[0].socket, 2);

    out(kPortA, 0x80 | 0x20);
    EXPECT_EQ(in(kPortB), 0xFF);
    EXPECT_TRUE(card.pin(0, 11).floating);
}

TEST_F(CardTest, CardDrivingTheBusAgainstASocketIsContention) {
    rest();
    FakeDevice device(28, 14000);
    card.plug(3, device);
    out(kPortA, 0x80 | 0x20);  // Vcc and CE on, no socket selected
    // The direction switch as the program makes it: the mode word clears port A, so the
    // socket is not driving when the card starts to.
    out(kControl, 0x81);
    out(kPortA, 0x80 | 0x20);
    out(kPortC, 0x10);
    out(kPortB, 0x12);
    EXPECT_TRUE(card.hazards().empty()) << card.hazard_report();

    out(kPortA, 0x80 | 0x20 | 0x08);  // socket 4 enabled while the card drives
    out(kPortB, 0x34);
    ASSERT_EQ(card.hazards().size(), 1u) << card.hazard_report();
    EXPECT_EQ(card.hazards()[0].kind, HazardKind::BusContention);
    EXPECT_EQ(card.hazards()[0].socket, 3);
    EXPECT_EQ(in(kPortB), 0x34);  // an output port reads back its latch
}

TEST_F(CardTest, VppWithoutVccIsAHazardOnlyWithADeviceItReaches) {
    rest(0x08);  // Vpp routed to pin 1 only
    out(kPortA, 0x10 | 0x0F);  // every socket selected, Vpp on, Vcc off
    EXPECT_TRUE(card.hazards().empty()) << "empty sockets are not at risk";

    FakeDevice small(24, 26000);  // pin 1 is beyond a 24-pin device
    FakeDevice large(28, 26000);
    card.plug(0, small);
    card.plug(1, large);
    ASSERT_EQ(kinds(card.hazards()), std::vector{HazardKind::VppWithoutVcc});
    EXPECT_EQ(card.hazards()[0].socket, 1);
    out(kPortA, 0x10 | 0x0F);
    out(kPortA, 0x10 | 0x0E);  // socket 1 deselected: pin 22 takes Vpp
    ASSERT_EQ(card.hazards().size(), 2u) << "a hazard is recorded once, when it begins";
    EXPECT_EQ(card.hazards()[1].socket, 0);

    card.clear_hazards();
    out(kPortA, 0x00);  // Vcc with Vpp: fine
    out(kPortA, 0x30);
    EXPECT_TRUE(card.hazards().empty()) << card.hazard_report();
}

TEST_F(CardTest, VppAboveTheDeviceRatingIsAHazard) {
    FakeDevice device(28, 13500);
    card.plug(0, device);
    rest();
    for (std::uint8_t level = 0; level < 4; ++level) {
        out(kLatch, 0x08 | level);
        out(kPortA, 0x00);  // Vcc and Vpp on
        out(kPortA, 0x30);
    }
    ASSERT_EQ(kinds(card.hazards()), (std::vector{HazardKind::OverVoltage,
                                                   HazardKind::OverVoltage}));
    EXPECT_EQ(card.hazards()[0].mv, 21000);
    EXPECT_EQ(card.hazards()[0].rating_mv, 13500);
    EXPECT_EQ(card.hazards()[1].mv, 25000);
    EXPECT_NE(card.hazard_report().find("socket 1: 21.00 V on a device rated for 13.50 V"),
              std::string::npos)
        << card.hazard_report();
}
