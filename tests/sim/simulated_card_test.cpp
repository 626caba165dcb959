#include <gtest/gtest.h>

#include <stdexcept>

#include "card_fixture.h"

using namespace sim_test;
using sim::AccessNote;
using sim::PinLevel;

namespace {

constexpr PinLevel kHigh = sim::kPinHigh;
constexpr PinLevel kLow = sim::kPinLow;
PinLevel volts(std::uint16_t mv) { return PinLevel{mv, false}; }

}  // namespace

TEST_F(CardTest, PowersOnWithEveryPortAnInputAndTheSuppliesOff) {
    EXPECT_FALSE(card.ppi().a_output);
    EXPECT_FALSE(card.ppi().b_output);
    EXPECT_FALSE(card.ppi().c_upper_output);
    EXPECT_EQ(card.vcc_mv(), 0);
    EXPECT_FALSE(card.vpp_on());
    EXPECT_EQ(in(kPortB), 0xFF);
    EXPECT_TRUE(card.pin(0, 11).floating);
    EXPECT_EQ(card.pin(3, 28), volts(0));
}

TEST_F(CardTest, ModeWordSetsDirectionsAndClearsTheOutputLatches) {
    out(kControl, 0x81);
    EXPECT_TRUE(card.ppi().a_output);
    EXPECT_TRUE(card.ppi().b_output);
    EXPECT_TRUE(card.ppi().c_upper_output);
    out(kPortA, 0x30);
    out(kPortB, 0xA5);
    out(kPortC, 0x30);
    EXPECT_EQ(in(kPortB), 0xA5);
    EXPECT_EQ(card.pin(1, 11), kHigh);  // D0
    EXPECT_EQ(card.pin(1, 12), kLow);   // D1

    out(kControl, 0x83);
    EXPECT_EQ(card.ppi().mode, 0x83);
    EXPECT_FALSE(card.ppi().b_output);
    EXPECT_EQ(card.ppi().port_a, 0);
    EXPECT_EQ(card.ppi().port_b, 0);
    EXPECT_EQ(card.ppi().port_c, 0);
    // With port A cleared both supplies are switched on until port A is written again.
    EXPECT_EQ(card.vcc_mv(), sim::kVccNormalMv);
    EXPECT_TRUE(card.vpp_on());
    EXPECT_EQ(in(kPortB), 0xFF);
    EXPECT_TRUE(card.pin(1, 11).floating);
    out(kPortA, 0x30);
    EXPECT_EQ(card.vcc_mv(), 0);
    EXPECT_FALSE(card.vpp_on());
    EXPECT_EQ(card.bad_mode_words(), 0u);
}

TEST_F(CardTest, ControlWriteWithBit7ClearSetsOrResetsOnePortCBit) {
    rest();
    out(kControl, 0x0B);  // bit 5 set
    EXPECT_EQ(card.ppi().port_c, 0x30);
    EXPECT_EQ(card.vcc_mv(), 0);
    out(kPortA, 0x20);  // Vcc on
    EXPECT_EQ(card.vcc_mv(), sim::kVccRaisedMv);
    out(kControl, 0x0A);  // bit 5 reset
    EXPECT_EQ(card.ppi().port_c, 0x10);
    EXPECT_EQ(card.vcc_mv(), sim::kVccNormalMv);
    // The mode word and port A are untouched.
    EXPECT_EQ(card.ppi().mode, 0x83);
    EXPECT_EQ(card.ppi().port_a, 0x20);
}

TEST_F(CardTest, OtherModeWordsAndForeignPortsAreRecorded) {
    card.set_tracing(true);
    out(kControl, 0x9B);  // every port an input
    EXPECT_FALSE(card.ppi().a_output);
    EXPECT_EQ(card.bad_mode_words(), 1u);
    EXPECT_EQ(card.trace().back().note, AccessNote::BadModeWord);

    rest();
    const std::uint8_t latch = card.latch();
    card.out(kBase + 5, 0x00);
    card.out(kBase - 1, 0x00);
    EXPECT_EQ(card.in(kBase + 5), 0xFF);
    EXPECT_EQ(card.unanswered_accesses(), 3u);
    EXPECT_EQ(card.trace().back().note, AccessNote::Unanswered);
    EXPECT_EQ(card.latch(), latch);
    EXPECT_EQ(card.ppi().port_a, 0x30);
    // The latch and the control register answer but cannot be read back.
    EXPECT_EQ(in(kLatch), 0xFF);
    EXPECT_EQ(in(kControl), 0xFF);
    EXPECT_EQ(card.unanswered_accesses(), 3u);
    EXPECT_EQ(card.bad_mode_words(), 1u);
}

TEST_F(CardTest, CounterClearsOnItsPulseAndCountsRisingClockEdges) {
    rest();
    EXPECT_EQ(card.address(), 0);
    out(kPortC, 0x90);  // the clock's rising edge counts
    EXPECT_EQ(card.address(), 1);
    out(kPortC, 0x10);
    out(kPortC, 0x10);
    EXPECT_EQ(card.address(), 1);
    pulse_c(0x80);
    pulse_c(0x80);
    EXPECT_EQ(card.address(), 3);
    // Held at 0 while the clear line is high, whatever the clock does.
    out(kPortC, 0x50);
    out(kPortC, 0xD0);
    EXPECT_EQ(card.address(), 0);
    out(kPortC, 0x10);
    seek(0xFFFF);
    EXPECT_EQ(card.address(), 0xFFFF);
    pulse_c(0x80);
    EXPECT_EQ(card.address(), 0);
}

TEST_F(CardTest, EachAddressLineReachesItsPin) {
    // Socket pins of A0 to A15, all four routed pins carrying address lines (latch 0).
    const int pins[16] = {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26, 27, 1};
    rest(0x00);
    seek(0);
    std::uint32_t address = 0;
    for (int line = 0; line < 16; ++line) {
        while (address < (1u << line)) {
            pulse_c(0x80);
            ++address;
        }
        ASSERT_EQ(card.address(), 1u << line);
        for (int other = 0; other < 16; ++other) {
            EXPECT_EQ(card.pin(2, pins[other]), other == line ? kHigh : kLow)
                << "A" << line << " set, pin " << pins[other];
        }
    }
}

TEST_F(CardTest, SuppliesControlLinesAndOutputEnables) {
    rest(0x03);  // Vpp level 25.0 V, nothing routed
    out(kPortA, 0x31 | 0x80);  // socket 1 selected, CE on
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(card.pin(s, 20), kLow);
        EXPECT_EQ(card.pin(s, 22), s == 0 ? kLow : kHigh);
        EXPECT_EQ(card.pin(s, 28), volts(0));
        EXPECT_EQ(card.pin(s, 14), volts(0));
    }
    out(kPortA, 0x01);  // Vcc and Vpp on, CE off
    EXPECT_EQ(card.pin(0, 20), kHigh);
    EXPECT_EQ(card.pin(0, 28), volts(5000));
    EXPECT_EQ(card.pin(0, 22), kLow);          // selected: low even with Vpp on
    EXPECT_EQ(card.pin(3, 22), volts(25000));  // not selected: Vpp
    out(kPortC, 0x30);
    EXPECT_EQ(card.pin(0, 28), volts(6150));

    const std::uint16_t levels[4] = {12500, 13000, 21000, 25000};
    for (std::uint8_t level = 0; level < 4; ++level) {
        out(kLatch, level);
        EXPECT_EQ(card.vpp_level_mv(), levels[level]);
        EXPECT_EQ(card.pin(1, 22), volts(levels[level]));
    }
}

// Pins 1, 23, 26 and 27 for each socket class's latch pattern, under each supply state. The
// counter holds A15, A14 and A11 high and A13 low, and the program strobe is active (pin 27 low
// where it is routed), so every routed pin differs from its address line.
TEST_F(CardTest, LatchRoutesPins1_23_26_27ForEverySocketClass) {
    struct Supply {
        const char* name;
        std::uint8_t port_a;  // with PA_PGM set
        std::uint8_t port_c;
        std::uint16_t vcc_mv;
        std::uint16_t routed_supply_mv;  // pins 1 and 23 when routed
    };
    const Supply supplies[] = {
        {"all off", 0x70, 0x10, 0, 0},
        {"Vcc normal", 0x60, 0x10, 5000, 4300},
        {"Vcc raised", 0x60, 0x30, 6150, 5450},
        {"Vcc normal, Vpp on", 0x40, 0x10, 5000, 21000},
        {"Vcc raised, Vpp on", 0x40, 0x30, 6150, 21000},
    };
    struct Class {
        std::uint8_t pattern;
        bool pin1_supply, pin23_supply, pin26_vcc, pin27_pgm;
    };
    const Class classes[] = {
        {0x3C, true, true, true, true},  {0x24, false, false, true, true},
        {0x0C, true, false, false, true}, {0x0C, true, false, false, true},
        {0x08, true, false, false, false}, {0x00, false, false, false, false},
    };
    rest();
    seek(0xC800);
    for (int c = 0; c < 6; ++c) {
        for (const Supply& supply : supplies) {
            SCOPED_TRACE(testing::Message() << "class " << c << ", " << supply.name);
            out(kLatch, classes[c].pattern | 0x02);  // Vpp level 21.0 V
            out(kPortC, supply.port_c);
            out(kPortA, supply.port_a);
            for (int s = 0; s < 4; ++s) {
                const sim::PinSet pins = card.socket_pins(s);
                EXPECT_EQ(pins[1], classes[c].pin1_supply ? volts(supply.routed_supply_mv) : kHigh);
                EXPECT_EQ(pins[23],
                          classes[c].pin23_supply ? volts(supply.routed_supply_mv) : kHigh);
                EXPECT_EQ(pins[26], classes[c].pin26_vcc ? volts(supply.vcc_mv) : kLow);
                EXPECT_EQ(pins[27], classes[c].pin27_pgm ? kLow : kHigh);
                EXPECT_EQ(pins[28], volts(supply.vcc_mv));
            }
        }
    }
    out(kPortA, 0x30);  // the strobe off: pin 27 high where routed
    out(kLatch, 0x04);
    EXPECT_EQ(card.pin(0, 27), kHigh);
}

TEST_F(CardTest, TraceRecordsEveryAccessWithItsVirtualTime) {
    rest();
    EXPECT_TRUE(card.trace().empty());  // off until asked for
    card.set_tracing(true);
    const std::uint64_t start = clock.now_ns();
    out(kPortA, 0x70);
    card.settle(3);
    clock.wait_ns(500'000);  // a 500 us wait of the program
    out(kPortA, 0x30);
    in(kPortB);
    ASSERT_EQ(card.trace().size(), 3u);
    const auto& trace = card.trace();
    EXPECT_EQ(trace[0], (sim::PortAccess{start + sim::kBusCycleNs, kBase, 0x70}));
    EXPECT_EQ(trace[1].time_ns - trace[0].time_ns,
              500'000 + 3 * sim::kSettleJumpNs + sim::kBusCycleNs);
    EXPECT_EQ(trace[2].access, sim::Access::Read);
    EXPECT_EQ(trace[2].port, kBase + 1);
    EXPECT_EQ(trace[2].value, 0xFF);
    card.set_tracing(false);
    out(kPortA, 0x30);
    EXPECT_EQ(card.trace().size(), 3u);
}

TEST_F(CardTest, PinLogGivesPulseWidthsAtThePins) {
    rest(0x04);  // pin 27 carries the program strobe
    card.set_pin_logging(true);
    ASSERT_EQ(card.pin_history(0, 27).size(), 1u);  // the level when logging began
    for (std::uint32_t wait : {100u, 1000u}) {
        out(kPortA, 0x70);
        clock.wait_ns(wait * 1000ull);
        out(kPortA, 0x30);
    }
    const auto pulses = card.pulses(3, 27, true);
    ASSERT_EQ(pulses.size(), 2u);
    EXPECT_EQ(pulses[0].width_ns, 100'000 + sim::kBusCycleNs);
    EXPECT_EQ(pulses[1].width_ns, 1'000'000 + sim::kBusCycleNs);
    EXPECT_TRUE(card.pulses(0, 20, true).empty());
    // Only changes are logged.
    EXPECT_EQ(card.pin_history(0, 27).size(), 5u);
    EXPECT_EQ(card.pin_history(0, 28).size(), 1u);
}

class SingleSocketCardTest : public CardTest {
protected:
    SingleSocketCardTest() : CardTest(1) {}
};

TEST_F(SingleSocketCardTest, HasOneSocketOnly) {
    rest();
    out(kPortA, 0x32);  // the second socket's bit reaches no socket
    EXPECT_EQ(card.pin(0, 22), kHigh);
    EXPECT_THROW(card.socket_pins(1), std::out_of_range);
    FakeDevice device(28, 13000);
    EXPECT_THROW(card.plug(1, device), std::out_of_range);
}
