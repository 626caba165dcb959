// The real card's trace, decoded from the program's port writes: a recorded sequence of one
// programmed byte read back from the VCD, and a whole programming pass decoded from the port
// accesses the simulated card recorded, held against the pins the simulation shows.

#include "control/card/port_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "control/ops/programming.h"
#include "control/screen/operation_keys.h"
#include "sim/trace/pin_trace.h"
#include "tests/control/ops/ops_bench.h"
#include "tests/support/chips.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vcd_reader.h"

using namespace control;
using test_support::VcdChange;
using test_support::VcdFile;
using test_support::VcdStretch;

namespace {

constexpr std::uint16_t kBase = 0x2A0;
enum Offset : std::uint16_t { A, B, C, CTRL, LATCH };

struct Recorded {
    std::uint64_t us;  // card time of the access
    bool write;
    std::uint16_t offset;
    std::uint8_t value;  // written, or read back
};

// Byte 5A programmed at address 2 of a 27/27C x64A with one 1 ms INTL pulse, then read back.
const Recorded kOneByte[] = {
    // card_init, then the latch for the device
    {5, true, LATCH, 0x0C}, {6, true, CTRL, 0x83}, {7, true, A, 0x30}, {8, true, C, 0x10},
    {9, true, LATCH, 0x0C},
    // Vcc raised and on; 200 ms later Vpp on, and 400 ms to settle
    {10, true, C, 0x30}, {11, true, A, 0x20}, {200'011, true, A, 0x00},
    // counter cleared and advanced to 2
    {600'011, true, C, 0x70}, {600'012, true, C, 0x30}, {600'013, true, C, 0xB0},
    {600'014, true, C, 0x30}, {600'015, true, C, 0xB0}, {600'016, true, C, 0x30},
    // data bus out, the byte, the PGM pulse under CE, data bus in
    {600'017, true, CTRL, 0x81}, {600'018, true, A, 0x00}, {600'019, true, C, 0x30},
    {600'020, true, B, 0x5A}, {600'021, true, A, 0x80}, {600'022, true, A, 0xC0},
    {601'022, true, A, 0x80}, {601'023, true, A, 0x00}, {601'024, true, CTRL, 0x83},
    {601'025, true, A, 0x00}, {601'026, true, C, 0x30},
    // socket 1 read under CE
    {601'027, true, A, 0x80}, {601'028, true, A, 0x81}, {601'029, false, B, 0x5A},
    {601'030, true, A, 0x80}, {601'031, true, A, 0x00},
    // next address; Vcc back to normal by a port C bit reset (bit 5) through the control port
    {601'032, true, C, 0xB0}, {601'033, true, C, 0x30}, {601'034, true, CTRL, 0x0A},
    // a port that is not the card's, then the card at rest
    {601'035, true, static_cast<std::uint16_t>(5), 0xFF}, {601'036, true, A, 0x30},
    {601'037, true, C, 0x10},
};

// Plays recorded reads back.
class Playback : public platform::PortIo {
  public:
    void out(std::uint16_t, std::uint8_t) override {}
    std::uint8_t in(std::uint16_t) override { return reads.at(next++); }
    void settle(unsigned) override {}
    std::vector<std::uint8_t> reads;
    std::size_t next = 0;
};

VcdFile replay(const std::vector<Recorded>& sequence, std::optional<platform::TraceZone> zone) {
    auto inner = std::make_unique<Playback>();
    for (const Recorded& r : sequence)
        if (!r.write) inner->reads.push_back(r.value);
    platform::VirtualBiosClock clock;
    std::string error;
    auto vcd = platform::VcdWriter::create("ports.vcd", error);
    EXPECT_TRUE(vcd) << error;
    PortTrace trace(std::move(inner), clock, kBase, std::move(vcd), zone, "test");
    for (const Recorded& r : sequence) {
        clock.charge_ns(r.us * 1000 - clock.now_ns());
        if (r.write)
            trace.out(kBase + r.offset, r.value);
        else
            EXPECT_EQ(trace.in(kBase + r.offset), r.value);
    }
    EXPECT_TRUE(trace.vcd().close(clock.now_ns() + 1000));
    return VcdFile::read("ports.vcd");
}

constexpr std::uint64_t us(std::uint64_t n) { return n * 1000; }

}  // namespace

TEST(PortTrace, RecordedByteDecodedIntoTheCardsSignals) {
    test_support::TempDir dir;
    const std::vector<Recorded> sequence(std::begin(kOneByte), std::end(kOneByte));
    const VcdFile file = replay(sequence, std::nullopt);

    // Nothing is known before the program writes it; a mode word clears ports A, B and C.
    EXPECT_EQ(file.value_at("port_a.PA", 0), "xxxxxxxx");
    EXPECT_EQ(file.value_at("card.counter", us(600'010)), std::string(16, 'x'));
    EXPECT_EQ(file.value_at("port_a.PA", us(6)), "00000000");
    EXPECT_EQ(file.value_at("port_a.PA", us(7)), "00110000");
    EXPECT_EQ(file.value_at("port_a.PA_VCC_OFF", us(7)), "1");
    EXPECT_EQ(file.value_at("port_c.PC", us(8)), "0001zzzz");  // the lower half is input
    EXPECT_EQ(file.value_at("latch.LATCH_PIN27_PGM", us(9)), "1");
    EXPECT_EQ(file.value_at("latch.LATCH_PIN26_VCC", us(9)), "0");
    EXPECT_EQ(file.value_at("latch.LATCH_VPP_LEVEL", us(9)), "00");
    EXPECT_EQ(file.value_at("port_c.PC_VCC_HIGH", us(10)), "1");

    // One PGM pulse of 1 ms at counter 2 with the byte on the bus; the bus is the card's only
    // while port B is an output.
    const std::vector<VcdStretch> pulses = file.stretches("port_a.PA_PGM", '1');
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_EQ(pulses[0].start, us(600'022));
    EXPECT_EQ(pulses[0].width, us(1000));
    EXPECT_EQ(file.number_at("card.counter", us(600'500)), 2);
    EXPECT_EQ(file.value_at("port_b.PB", us(600'500)), "01011010");
    EXPECT_EQ(file.value_at("port_b.D1", us(600'500)), "1");
    EXPECT_EQ(file.value_at("control.bus_out", us(600'500)), "1");
    EXPECT_EQ(file.value_at("port_a.PA_CE", us(600'500)), "1");
    EXPECT_EQ(file.value_at("port_b.PB", us(601'024)), "zzzzzzzz");
    EXPECT_EQ(file.value_at("port_b.D1", us(601'024)), "z");
    EXPECT_EQ(file.value_at("control.bus_out", us(601'024)), "0");

    // The read: socket 1 selected, the byte it gave, the moment.
    EXPECT_EQ(file.value_at("port_a.PA_SOCKET1", us(601'029)), "1");
    EXPECT_EQ(file.value_at("port_b.read", us(601'029)), "01011010");
    EXPECT_EQ(file.changes("port_b.read_at"), (std::vector<VcdChange>{{us(601'029), "1"}}));

    EXPECT_EQ(file.number_at("card.counter", us(601'032)), 3);
    EXPECT_EQ(file.value_at("port_c.PC_VCC_HIGH", us(601'034)), "0");
    EXPECT_EQ(file.value_at("port_c.PC", us(601'034)), "0001zzzz");
    EXPECT_EQ(file.value_at("port_a.PA", us(601'036)), "00110000");
}

TEST(PortTrace, ZoneStartsWhereTheCounterEntersIt) {
    test_support::TempDir dir;
    const std::vector<Recorded> sequence(std::begin(kOneByte), std::end(kOneByte));
    const VcdFile file = replay(sequence, platform::TraceZone{3, 3});
    // The whole run before address 3 is left out, the PGM pulse with it.
    EXPECT_TRUE(file.stretches("port_a.PA_PGM", '1').empty());
    EXPECT_EQ(file.times().at(1), us(601'032));
    EXPECT_EQ(file.value_at("card.in_zone", us(601'031)), "0");
    EXPECT_EQ(file.value_at("card.in_zone", us(601'032)), "1");
    EXPECT_EQ(file.number_at("card.counter", us(601'032)), 3);
    EXPECT_EQ(file.value_at("port_c.PC_VCC_HIGH", us(601'034)), "0");
}

// A programming pass recorded at the simulated card's ports and decoded: the strobes, the
// counter and the data bus agree with the pins the simulation shows.
TEST(PortTrace, DecodedPassAgreesWithTheSimulatedPins) {
    ops_test::OpsBench b;
    test_support::ChipRack rack(b.card);
    b.select(0, 6, ALGO_INTL);
    rack.plug_all("27/27C x64A");
    b.fill_buffer(5);
    b.set_zone(0x0000, 0x000F, 0x01F8);  // across a carry into A9
    b.card.clear_trace();
    const std::uint64_t start = b.clock.now_ns();
    std::string error;
    {
        sim::PinTrace pins(b.card, platform::VcdWriter::create("pins.vcd", error), std::nullopt,
                           start, "test");
        b.run_to_prompt(program_operation, "Y");
        ASSERT_TRUE(pins.vcd().close(b.clock.now_ns()));
    }
    // Replayed on a clock of its own at the times the card recorded.
    auto inner = std::make_unique<Playback>();
    for (const sim::PortAccess& a : b.card.trace())
        if (a.access == sim::Access::Read) inner->reads.push_back(a.value);
    platform::VirtualBiosClock clock(1000, start);
    {
        PortTrace trace(std::move(inner), clock, kBase, platform::VcdWriter::create("ports.vcd", error),
                        std::nullopt, "test");
        for (const sim::PortAccess& a : b.card.trace()) {
            clock.charge_ns(a.time_ns - clock.now_ns());
            if (a.access == sim::Access::Write)
                trace.out(a.port, a.value);
            else
                trace.in(a.port);
        }
        ASSERT_TRUE(trace.vcd().close(clock.now_ns()));
    }
    const VcdFile pins = VcdFile::read("pins.vcd");
    const VcdFile ports = VcdFile::read("ports.vcd");

    const auto same = [](const std::vector<VcdStretch>& x, const std::vector<VcdStretch>& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].start != y[i].start || x[i].width != y[i].width) return false;
        return true;
    };
    const std::vector<VcdStretch> pgm = ports.stretches("port_a.PA_PGM", '1');
    EXPECT_EQ(pgm.size(), 16u * 4);  // INTL: one pulse that takes, three more
    EXPECT_TRUE(same(pgm, pins.stretches("socket1.PGM_n", '0')));
    EXPECT_TRUE(same(ports.stretches("port_a.PA_CE", '1'), pins.stretches("socket1.CE_n", '0')));
    EXPECT_TRUE(same(ports.stretches("port_a.PA_SOCKET2", '1'), pins.stretches("socket2.OE_n", '0')));
    for (const VcdStretch& pulse : pgm) {
        const std::uint64_t middle = pulse.start + pulse.width / 2;
        EXPECT_EQ(ports.value_at("port_b.PB", middle), pins.value_at("socket1.D", middle));
        EXPECT_EQ(ports.value_at("card.counter", middle), pins.value_at("socket1.A", middle));
    }
    const auto& counter = pins.changes("card.counter");
    const std::uint64_t first_clear = ports.changes("card.counter").at(1).time;  // after the x
    for (const VcdChange& change : counter) {
        if (change.time >= first_clear) {
            EXPECT_EQ(ports.value_at("card.counter", change.time), change.value) << change.time;
        }
    }
    EXPECT_GT(counter.size(), 16u);
}

// The decoded trace is read by the readers the operator uses: vcd2fst (gtkwave package) and
// sigrok-cli, which lists the one-bit signals under their names.
TEST(PortTrace, RealReadersReadTheDecodedTrace) {
    if (std::system("command -v vcd2fst >/dev/null 2>&1 && command -v sigrok-cli >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "vcd2fst or sigrok-cli not installed";
    test_support::TempDir dir;
    replay(std::vector<Recorded>(std::begin(kOneByte), std::end(kOneByte)), std::nullopt);
    EXPECT_EQ(std::system("vcd2fst ports.vcd ports.fst >vcd2fst.txt 2>&1"), 0) << dir.read("vcd2fst.txt");
    ASSERT_EQ(std::system("sigrok-cli -I vcd -i ports.vcd --show >shown.txt 2>&1"), 0);
    const std::string shown = dir.read("shown.txt");
    for (const char* name : {"PA_CE", "PA_PGM", "PA_VPP_OFF", "D7", "PC_ADDR_CLOCK", "LATCH_PIN1_SUPPLY"})
        EXPECT_NE(shown.find(std::string("- ") + name + ": logic"), std::string::npos) << shown;
}
