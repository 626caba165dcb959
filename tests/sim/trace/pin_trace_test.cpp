// The simulated card's trace: names a reader finds, the pins as the socket carries them, and the
// hazards as events of the socket they threaten.

#include "sim/trace/pin_trace.h"

#include <gtest/gtest.h>

#include "tests/sim/card_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vcd_reader.h"

using namespace sim_test;
using test_support::VcdChange;
using test_support::VcdFile;

namespace {

struct TraceTest : CardTest {
    // Watches the card until read() closes the file.
    void start() {
        std::string error;
        trace = std::make_unique<sim::PinTrace>(card, platform::VcdWriter::create("t.vcd", error),
                                                std::nullopt, clock.now_ns(), "test");
    }
    VcdFile read() {
        EXPECT_TRUE(trace->vcd().close(clock.now_ns()));
        trace.reset();
        return VcdFile::read("t.vcd");
    }
    std::uint64_t now() { return clock.now_ns() - origin; }

    test_support::TempDir dir;
    FakeDevice device{28, 14000};
    std::unique_ptr<sim::PinTrace> trace;
    std::uint64_t origin = 0;
};

}  // namespace

TEST_F(TraceTest, PinsAsTheSocketCarriesThem) {
    card.plug(0, device);
    rest(0x00);  // 64 KB wiring: every routed pin an address line
    seek(0x2001);
    origin = clock.now_ns();
    start();
    out(kLatch, 0x2C);  // pin 26 Vcc, pin 27 PGM, pin 1 supply
    const std::uint64_t routed = now();
    out(kPortA, 0xA1);  // Vcc on, CE low, socket 1's outputs on: the device drives 5A
    const std::uint64_t driven = now();
    const VcdFile file = read();

    for (const char* name : {"card.counter", "card.VCC", "card.VPP", "socket1.A", "socket1.A15",
                             "socket1.D", "socket1.D7", "socket1.CE_n", "socket1.OE_n",
                             "socket1.PGM_n", "socket1.pin1_V", "socket4.pin28_V",
                             "socket4.over_voltage"})
        EXPECT_TRUE(file.has(name)) << name;
    EXPECT_EQ(file.number_at("card.counter", 0), 0x2001);
    EXPECT_EQ(file.number_at("socket1.A", 0), 0x2001);
    EXPECT_EQ(file.value_at("socket1.A13", 0), "1");
    EXPECT_EQ(file.value_at("socket1.PGM_n", 0), "z");  // pin 27 is A14
    EXPECT_EQ(file.real_at("socket1.pin26_V", 0), 5.0);  // A13 high

    // A line whose pin the latch gives away reads 0; the strobe reaches pin 27, inactive.
    EXPECT_EQ(file.number_at("socket1.A", routed), 0x0001);
    EXPECT_EQ(file.value_at("socket1.A13", routed), "0");
    EXPECT_EQ(file.value_at("socket1.PGM_n", routed), "1");
    EXPECT_EQ(file.real_at("socket1.pin26_V", routed), 0.0);  // Vcc, still off
    EXPECT_EQ(file.value_at("socket1.D", routed), "zzzzzzzz");

    EXPECT_EQ(file.real_at("card.VCC", driven), 5.0);
    EXPECT_EQ(file.real_at("socket1.pin26_V", driven), 5.0);
    EXPECT_EQ(file.real_at("socket1.pin1_V", driven), 4.3);  // Vcc through the diode
    EXPECT_EQ(file.value_at("socket1.CE_n", driven), "0");
    EXPECT_EQ(file.value_at("socket1.OE_n", driven), "0");
    EXPECT_EQ(file.value_at("socket2.OE_n", driven), "1");
    EXPECT_EQ(file.value_at("socket1.D", driven), "01011010");
    EXPECT_EQ(file.value_at("socket2.D", driven), "01011010");  // the bus is shared
}

TEST_F(TraceTest, HazardsAreEventsOfTheSocketTheyThreaten) {
    card.plug(1, device);
    rest();
    origin = clock.now_ns();
    start();
    out(kPortA, 0x10);  // Vpp on without Vcc: 12.5 V on pin 1 and pin 22
    const std::uint64_t vpp_alone = now();
    out(kPortA, 0x30);
    out(kLatch, 0x0F);  // 25 V
    out(kPortA, 0x00);  // with Vcc now, but above the device's 14 V
    const std::uint64_t too_high = now();
    const VcdFile file = read();

    EXPECT_EQ(file.changes("socket2.vpp_without_vcc"), (std::vector<VcdChange>{{vpp_alone, "1"}}));
    // Each pin over its rating is a hazard of its own: pin 1 and pin 22.
    EXPECT_EQ(file.changes("socket2.over_voltage"),
              (std::vector<VcdChange>{{too_high, "1"}, {too_high, "1"}}));
    EXPECT_TRUE(file.changes("socket1.vpp_without_vcc").empty());  // empty sockets are not at risk
    EXPECT_EQ(card.hazards().size(), 3u);
    EXPECT_EQ(file.real_at("socket2.pin22_V", too_high), 25.0);
}

TEST_F(TraceTest, TheCardsStressIsAnEventApartFromTheHazards) {
    // A part with a plain OE on pin 22, rated for Vpp on pin 1 only.
    struct OeOnPin22 : FakeDevice {
        OeOnPin22() : FakeDevice(28, 6500) {}
        std::uint16_t pin_rating_mv(int pin) const override {
            return pin == 1 ? 14000 : pin == 28 ? 7000 : 6500;
        }
    } oe_only;
    card.plug(1, oe_only);
    rest(0x0C);
    const std::uint64_t stress_before = card.stress_count(1);  // the mode word's glitch
    origin = clock.now_ns();
    start();
    out(kPortA, 0x00);  // Vcc and Vpp on, no socket selected: Vpp on every socket's pin 22
    const std::uint64_t stressed = now();
    out(kPortA, 0x30);
    const VcdFile file = read();

    EXPECT_TRUE(file.has("socket2.card_stress"));
    EXPECT_TRUE(file.has("socket2.pulse_timing"));
    EXPECT_EQ(card.stress_count(1), stress_before + 1);
    EXPECT_TRUE(card.hazards().empty()) << card.hazard_report();
    EXPECT_EQ(file.changes("socket2.card_stress"), (std::vector<VcdChange>{{stressed, "1"}}));
    EXPECT_TRUE(file.changes("socket2.over_voltage").empty());
}
