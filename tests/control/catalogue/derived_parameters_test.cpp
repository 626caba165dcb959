#include "control/catalogue/derived_parameters.h"

#include <gtest/gtest.h>

#include "control/screen/main_menu.h"
#include "sim/simulated_card.h"
#include "tests/support/bench.h"

using namespace control;
using test_support::Bench;

namespace {

constexpr std::uint16_t kLatchPort = 0x2A4;

// Every type row as the catalogue must hold it, with the latch routing its size calls for
// (bit 2 pin 27 PGM, bit 3 pin 1 supply, bit 4 pin 23 supply, bit 5 pin 26 Vcc).
struct Row {
    Prefix family;
    std::uint16_t row;
    std::string_view name;
    std::uint32_t size;
    std::uint16_t voltage;
    std::uint8_t routing;
};
const Row kRows[] = {
    {0, 0x0, "x16", 0x0800, 3, 0x3C},     {0, 0x1, "x16B", 0x0800, 0, 0x3C},
    {0, 0x2, "x32", 0x1000, 3, 0x24},     {0, 0x3, "x32A", 0x1000, 2, 0x24},
    {0, 0x4, "x32B", 0x1000, 0, 0x24},    {0, 0x5, "x64", 0x2000, 2, 0x0C},
    {0, 0x6, "x64A", 0x2000, 0, 0x0C},    {0, 0x7, "x128", 0x4000, 2, 0x0C},
    {0, 0x8, "x128A", 0x4000, 0, 0x0C},   {0, 0x9, "x256", 0x8000, 0, 0x08},
    {0, 0xA, "x256HV", 0x8000, 2, 0x08},  {0, 0xB, "x512", 0x10000, 0, 0x00},
    {0, 0xC, "x512HV", 0x10000, 2, 0x00}, {1, 0x0, "x64", 0x2000, 0, 0x0C},
    {1, 0x1, "x256", 0x8000, 0, 0x08},    {2, 0x0, "x16B", 0x0800, 1, 0x3C},
    {2, 0x1, "x32B", 0x1000, 1, 0x24},    {2, 0x2, "x64", 0x2000, 1, 0x0C},
    {2, 0x3, "x128", 0x4000, 1, 0x0C},    {2, 0x4, "xCP128", 0x4000, 1, 0x0C},
    {2, 0x5, "x256", 0x8000, 1, 0x08},    {2, 0x6, "x256B", 0x8000, 0, 0x08},
    {2, 0x7, "x512", 0x10000, 1, 0x00},   {2, 0x8, "x512A", 0x10000, 0, 0x00},
    {2, 0x9, "x64", 0x2000, 0, 0x0C},
};

std::vector<std::uint8_t> latch_writes(const Bench& b) {
    std::vector<std::uint8_t> out;
    for (const auto& a : b.ports.accesses)
        if (a.write && a.port == kLatchPort) out.push_back(a.value);
    return out;
}

}  // namespace

TEST(Catalogue, HoldsEveryTypeRow) {
    ASSERT_EQ(std::size(kRows), std::size_t{TypeCount[0]} + TypeCount[1] + TypeCount[2]);
    for (const Row& r : kRows) {
        ASSERT_LT(r.row, TypeTable(r.family).size());
        const DeviceType& t = TypeTable(r.family)[r.row];
        EXPECT_EQ(t.name, r.name) << r.family << "/" << r.row;
        EXPECT_EQ(t.size, r.size) << r.name;
        EXPECT_EQ(t.vpp_select, r.voltage) << r.name;
    }
}

// For every family, type and algorithm: the Vpp row, the whole-device zone, the latch written
// in two steps (level first, keeping the rest state's routing, then the routing), and what the
// simulated socket then carries: the Vpp level, and on pins 1, 23, 26 and 27 the supply, Vcc or
// the strobe where the device needs them and address lines elsewhere.
TEST(DerivedParameters, EveryTypeAndAlgorithmOnTheCard) {
    for (const Row& r : kRows) {
        for (std::uint16_t algorithm :
             {ALGO_NORMAL, ALGO_INTL, ALGO_QUICK, ALGO_INTR, ALGO_NSCMOS}) {
            SCOPED_TRACE(::testing::Message()
                         << r.family << "/" << r.name << " algo " << algorithm);
            Bench b;
            Programmer& p = b.programmer;
            p.settings.prefix = r.family;
            p.settings.type_index[r.family] = r.row;
            p.settings.algorithm[r.family] = algorithm;
            p.vpp_select = {7, 7, 7};
            p.zone = {0x10, 0x20, 0x30, 0x40, 0x1234};

            derive_device_parameters(p.settings, p.zone, p.vpp_select);
            const bool fast = algorithm == ALGO_QUICK || algorithm == ALGO_INTR;
            const std::uint16_t vpp = r.family != 2 && fast ? 1 : r.voltage;
            for (Prefix f = 0; f < 3; ++f) EXPECT_EQ(p.vpp_select[f], f == r.family ? vpp : 7);
            EXPECT_EQ(p.zone.buffer_start, 0u);
            EXPECT_EQ(p.zone.device_start, 0u);
            EXPECT_EQ(p.zone.buffer_end, r.size - 1);
            EXPECT_EQ(p.zone.device_end, r.size - 1);
            EXPECT_EQ(p.zone.checksum, 0x1234);  // left to the callers

            p.card.ports = card_ports_for(0x2A0);
            card_init(p.card);
            b.ports.accesses.clear();
            apply_socket_configuration(p.card, p.settings, p.vpp_select);
            EXPECT_EQ(latch_writes(b),
                      (std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x0C | vpp),
                                                 static_cast<std::uint8_t>(r.routing | vpp)}));
            EXPECT_EQ(b.ports.accesses.size(), 2u);  // nothing but the latch

            const std::uint16_t vpp_mv = sim::kVppLevelMv[vpp];
            EXPECT_EQ(b.card.vpp_level_mv(), vpp_mv);
            // Address 0 puts every address line low; the routed pins stand out once Vcc is on.
            vcc_on(p.card);
            const bool pin1 = r.routing & LATCH_PIN1_SUPPLY, pin23 = r.routing & LATCH_PIN23_SUPPLY;
            EXPECT_EQ(b.card.pin(0, 1).mv, pin1 ? 4300 : 0);
            EXPECT_EQ(b.card.pin(0, 23).mv, pin23 ? 4300 : 0);
            EXPECT_EQ(b.card.pin(0, 26).mv, r.routing & LATCH_PIN26_VCC ? 5000 : 0);
            EXPECT_EQ(b.card.pin(0, 27).mv, r.routing & LATCH_PIN27_PGM ? 5000 : 0);
            vpp_on(p.card);
            EXPECT_EQ(b.card.pin(0, 1).mv, pin1 ? vpp_mv : 0);
            EXPECT_EQ(b.card.pin(0, 23).mv, pin23 ? vpp_mv : 0);
            EXPECT_EQ(b.card.pin(0, 22).mv, vpp_mv);  // output enable of an unselected socket
        }
    }
}

TEST(DerivedParameters, OnlyTheFirstGeneralTypeLiftsPin23) {
    Settings s;
    for (const Row& r : kRows) {
        s.prefix = r.family;
        s.type_index[r.family] = r.row;
        EXPECT_EQ(lifts_pin23_on_bus_switch(s), r.family == 0 && r.row == 0) << r.family << r.name;
    }
}

TEST(DerivedParameters, StartUpDerivesThenConfiguresTheCardAfterItsRestState) {
    Bench b;
    b.dir.write("eprom4.dat", "2A0\n0\nC\n0\n");
    start_up(b.programmer);
    const Programmer& p = b.programmer;
    EXPECT_EQ(p.zone.buffer_end, 0xFFFFu);
    EXPECT_EQ(p.zone.device_end, 0xFFFFu);
    EXPECT_EQ(p.vpp_select[0], 2);
    // card_init's rest latch, then the level, then the wiring of a 64 KB part.
    EXPECT_EQ(latch_writes(b), (std::vector<std::uint8_t>{0x0C, 0x0E, 0x02}));
    EXPECT_EQ(b.ports.accesses.back().port, kLatchPort);
}
