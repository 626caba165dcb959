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
    out(kPortA, 0x01);  // Vcc with Vpp, the 24-pin device selected: fine
    out(kPortA, 0x30);
    EXPECT_TRUE(card.hazards().empty()) << card.hazard_report();

    // A 24-pin device has its own Vcc on socket pin 26: while that carries A13, Vcc on pin 28
    // does not reach it, and Vpp on its pin 22 finds it unpowered.
    out(kPortA, 0x00);
    ASSERT_EQ(kinds(card.hazards()), std::vector{HazardKind::VppWithoutVcc});
    EXPECT_EQ(card.hazards()[0].socket, 0);
    out(kPortA, 0x30);
    card.clear_hazards();
    out(kLatch, 0x28);  // pin 26 carries Vcc
    out(kPortA, 0x00);
    out(kPortA, 0x30);
    EXPECT_TRUE(card.hazards().empty()) << card.hazard_report();
}

TEST_F(CardTest, VppAboveAPinsRatingIsAHazardOnThatPin) {
    FakeDevice device(28, 13500);
    card.plug(0, device);
    rest();
    for (std::uint8_t level = 0; level < 4; ++level) {
        out(kLatch, 0x08 | level);
        out(kPortA, 0x00);  // Vcc and Vpp on: pin 1, and pin 22 of the socket not selected
        out(kPortA, 0x30);
    }
    ASSERT_EQ(card.hazards().size(), 4u) << card.hazard_report();
    const std::pair<int, std::uint16_t> expected[] = {{1, 21000}, {22, 21000}, {1, 25000},
                                                      {22, 25000}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(card.hazards()[i].kind, HazardKind::OverVoltage);
        EXPECT_EQ(card.hazards()[i].pin, expected[i].first) << i;
        EXPECT_EQ(card.hazards()[i].mv, expected[i].second) << i;
        EXPECT_EQ(card.hazards()[i].rating_mv, 13500);
    }
    EXPECT_NE(card.hazard_report().find("socket 1 pin 1: 21.00 V on a pin rated for 13.50 V"),
              std::string::npos)
        << card.hazard_report();
}

// A device whose pins are rated as a 12.5 V part with a plain OE on pin 22 (Vpp on pin 1).
class RatedDevice : public FakeDevice {
public:
    RatedDevice() : FakeDevice(28, 6500) {}
    std::uint16_t pin_rating_mv(int pin) const override {
        return pin == 1 ? 14000 : pin == 28 ? 7000 : 6500;
    }
    void over_rating(int pin, std::uint16_t mv, bool card_stress) override {
        over.push_back({pin, mv, card_stress});
    }
    struct Over {
        int pin;
        std::uint16_t mv;
        bool card_stress;
        bool operator==(const Over&) const = default;
    };
    std::vector<Over> over;
};

TEST_F(CardTest, VppOnPin22OfASocketNotSelectedIsTheCardsStressNotAHazard) {
    RatedDevice device;
    rest(0x0C);
    card.plug(1, device);
    card.set_tracing(true);
    out(kPortA, 0x00);  // Vcc and Vpp on, no socket selected: 12.5 V on pins 1 and 22
    out(kPortA, 0x02);  // socket 2 selected: pin 22 low
    out(kPortA, 0x00);  // ... and back to Vpp
    out(kPortA, 0x30);
    EXPECT_TRUE(card.hazards().empty()) << card.hazard_report();
    EXPECT_EQ(card.stress_count(1), 2u);
    ASSERT_EQ(card.stress_log().size(), 2u);
    EXPECT_EQ(card.stress_log()[0].pin, 22);
    EXPECT_EQ(card.stress_log()[0].mv, 12500);
    EXPECT_EQ(card.stress_log()[0].rating_mv, 6500);
    EXPECT_EQ(device.over, (std::vector<RatedDevice::Over>{{22, 12500, true}, {22, 12500, true}}));

    // Vpp on an address pin (A11 on pin 23 under the 2 KB routing) is the program's doing.
    out(kLatch, 0x1C);
    out(kPortA, 0x00);
    ASSERT_EQ(kinds(card.hazards()), std::vector{HazardKind::OverVoltage});
    EXPECT_EQ(card.hazards()[0].pin, 23);
    EXPECT_EQ(card.hazards()[0].mv, 12500);
    EXPECT_EQ(device.over.back(), (RatedDevice::Over{23, 12500, false}));
}
