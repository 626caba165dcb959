// The device operations against the chip models of the simulated head: every type with every
// algorithm its family offers, mismatched chips, faulty chips in the gang, and the card's trace.

#include <gtest/gtest.h>

#include <optional>

#include "control/catalogue/device_catalogue.h"
#include "control/ops/blank_verify.h"
#include "control/ops/master_socket.h"
#include "control/ops/programming.h"
#include "control/screen/operation_keys.h"
#include "tests/control/ops/ops_bench.h"
#include "tests/support/chips.h"

using namespace control;
using ops_test::OpsBench;

namespace {

constexpr std::uint32_t kZoneBytes = 0x100;

// What a type's datasheet lets the programmer do with it. NMOS parts of the first generation
// take only 50 ms pulses at 5 V; the later NMOS parts also 1 ms pulses at raised Vcc (at their
// 21 V, so not QUICK, which programs at 13 V); the 12.5 V CMOS parts also 100 us pulses.
enum Programs : unsigned { kNormal = 1, kIntl = 2, kQuick = 4, kNsCmos = 8 };
constexpr unsigned kStandardNmos = kNormal;
constexpr unsigned kIntelligentNmos = kNormal | kIntl;
constexpr unsigned kCmos = kNormal | kIntl | kQuick;

struct TypeCase {
    Prefix family;
    std::uint16_t row;
    const char* name;
    unsigned programs;  // the algorithms the chip takes
};

const TypeCase kTypes[] = {
    {0, 0, "x16", kStandardNmos},
    {0, 1, "x16B", kCmos},
    {0, 2, "x32", kStandardNmos},
    {0, 3, "x32A", kStandardNmos},
    {0, 4, "x32B", kCmos},
    {0, 5, "x64", kIntelligentNmos},
    {0, 6, "x64A", kCmos},
    {0, 7, "x128", kIntelligentNmos},
    {0, 8, "x128A", kCmos},
    {0, 9, "x256", kCmos},
    {0, 10, "x256HV", kIntelligentNmos},
    {0, 11, "x512", kCmos},
    {0, 12, "x512HV", kIntelligentNmos},
    {1, 0, "x64", kCmos},
    {1, 1, "x256", kCmos},
    {2, 0, "x16B", kNsCmos},
    {2, 1, "x32B", kNsCmos},
    {2, 2, "x64", kNsCmos},
    {2, 3, "x128", kNsCmos},
    {2, 4, "xCP128", kNsCmos},
    {2, 5, "x256", kNsCmos},
    {2, 6, "x256B", kNsCmos},
    {2, 7, "x512", kNsCmos},
    {2, 8, "x512A", kNsCmos},
    {2, 9, "x64", kNsCmos},
};

struct AlgorithmCase {
    std::uint16_t algorithm;
    unsigned bit;
    const char* name;
};
constexpr AlgorithmCase kFamilyAlgorithms[] = {
    {ALGO_NORMAL, kNormal, "NORMAL"}, {ALGO_INTL, kIntl, "INTL"}, {ALGO_QUICK, kQuick, "QUICK"}};
constexpr AlgorithmCase kNsCmosAlgorithm{ALGO_NSCMOS, kNsCmos, "NSCMOS"};

// The bench with chips of the rack and zones of 256 bytes.
struct HeadBench : OpsBench {
    explicit HeadBench(Model model = Model::Four) : OpsBench(model) { fill_buffer(23); }
    // Across the middle of the device, where every address line changes; or at its start, which
    // the counter reaches at once.
    void zone_across_middle(std::uint32_t buffer_start) {
        const std::uint32_t size = current_type(programmer.settings).size;
        set_zone(buffer_start, buffer_start + kZoneBytes - 1, size / 2 - kZoneBytes / 2);
    }
    void zone_at_start() { set_zone(0x0000, kZoneBytes - 1, 0x0000); }
    // The chip holds the zone's bytes, as the buffer has them from `buffer_start`.
    bool chip_holds(int socket, std::uint32_t buffer_start) const {
        const auto bytes = rack.chip(socket).contents();
        const TargetZone& z = programmer.zone;
        return std::equal(programmer.buffer.begin() + buffer_start,
                          programmer.buffer.begin() + buffer_start + (z.buffer_end - z.buffer_start + 1),
                          bytes.begin() + z.device_start);
    }
    std::string outcome() const { return text(13, 41, 13); }
    // The level of a socket pin at time t, from the pin log.
    sim::PinLevel level_at(int socket, int pin, std::uint64_t t) const {
        sim::PinLevel level = sim::kPinFloating;
        for (const sim::PinChange& c : card.pin_history(socket, pin)) {
            if (c.time_ns > t) break;
            level = c.level;
        }
        return level;
    }
    // The byte on a socket's data pins at time t; nothing while any of them floats.
    std::optional<std::uint8_t> bus_at(int socket, std::uint64_t t) const {
        std::uint8_t byte = 0;
        for (int k = 0; k < 8; ++k) {
            const sim::PinLevel level = level_at(socket, sim::socket_pin::kData[k], t);
            if (level.floating) return std::nullopt;
            byte |= static_cast<std::uint8_t>(level.high() << k);
        }
        return byte;
    }
    test_support::ChipRack rack{card};
};

}  // namespace

class EveryType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(EveryType, ProgramReadCompareAndBlankCheckWithEachAlgorithm) {
    const TypeCase& t = GetParam();
    std::vector<AlgorithmCase> algorithms;
    if (t.family == 2)
        algorithms.push_back(kNsCmosAlgorithm);
    else
        algorithms.assign(std::begin(kFamilyAlgorithms), std::end(kFamilyAlgorithms));
    // The first algorithm that programs the type also shows the address lines, the read, the
    // compare and the blank check of a written chip; the others program the device's start.
    bool read_back = false;
    for (const AlgorithmCase& a : algorithms) {
        SCOPED_TRACE(std::string(t.name) + " " + a.name);
        HeadBench b;
        b.select(t.family, t.row, a.algorithm);
        for (int s = 0; s < 4; ++s) b.rack.plug(s, t.family, t.row);
        if (read_back)
            b.zone_at_start();
        else
            b.zone_across_middle(0x0000);
        const std::uint32_t first = b.p().zone.device_start;
        // The first two bytes stay blank, so the first written address is the zone's third.
        b.p().buffer[0] = b.p().buffer[1] = 0xFF;
        b.p().buffer[2] = 0x12;

        if (!read_back) {
            b.run_to_prompt(blank_check_operation, "Y");
            EXPECT_EQ(b.outcome(), "All ok       ");
        }
        b.run_to_prompt(program_operation, "Y");
        EXPECT_TRUE(b.card.hazards().empty()) << b.card.hazard_report();
        EXPECT_TRUE(b.at_rest());
        // Vpp on pin 22 of the sockets not selected: above a plain OE's rating, never damage.
        const sim::PinMap& map = b.rack.chip(0).model().pins();
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(b.rack.chip(s).stress_count() > 0, map.oe != map.vpp) << s;
            EXPECT_EQ(b.rack.chip(s).stress_count(), b.card.stress_count(s)) << s;
            EXPECT_FALSE(b.rack.chip(s).damaged()) << s;
        }
        if (!(t.programs & a.bit)) {
            // The chip does not program under these conditions, and verify says so.
            EXPECT_EQ(b.outcome(), "Some error   ");
            EXPECT_EQ(b.results(65)[0], OpsBench::all_sockets(false, first + 2)[0]);
            continue;
        }
        EXPECT_EQ(b.outcome(), "All ok       ");
        for (int s = 0; s < 4; ++s) EXPECT_TRUE(b.chip_holds(s, 0x0000)) << s;
        EXPECT_EQ(b.results(65), OpsBench::all_sockets(true, first + 0xFF));
        if (read_back) continue;
        read_back = true;

        b.zone_across_middle(0x1000);  // another stretch of the buffer, the same device addresses
        b.run_to_prompt(read_operation, "Y");
        EXPECT_TRUE(b.at_rest());
        EXPECT_TRUE(std::equal(b.p().buffer.begin(), b.p().buffer.begin() + kZoneBytes,
                               b.p().buffer.begin() + 0x1000));
        b.run_to_prompt(compare_operation, "Y");
        EXPECT_EQ(b.outcome(), "Ok           ");
        EXPECT_TRUE(b.at_rest());

        b.run_to_prompt(blank_check_operation, "Y");
        EXPECT_EQ(b.outcome(), "Some error   ");
        EXPECT_EQ(b.results(50), OpsBench::all_sockets(false, first + 2));
        EXPECT_TRUE(b.at_rest());
        EXPECT_TRUE(b.card.hazards().empty()) << b.card.hazard_report();
    }
    EXPECT_TRUE(read_back) << "no algorithm programmed the type";
}

INSTANTIATE_TEST_SUITE_P(Head, EveryType, ::testing::ValuesIn(kTypes),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                             return "family" + std::to_string(info.param.family) + "_row" +
                                    std::to_string(info.param.row) + "_" + info.param.name;
                         });

TEST(Mismatch, AChipNotOfTheSelectedTypeFailsWhereTheRealChipWould) {
    struct Case {
        const char* name;
        Prefix family;
        std::uint16_t row;  // the selected type: x64A at 12.5 V or x64 at 21 V
        const char* chip;   // in socket 2; the other sockets hold the selected type's chip
        std::optional<sim::HazardKind> hazard;  // what threatens the chip in socket 2
    };
    const Case cases[] = {
        // Its Vcc pin (socket pin 26) carries A13: Vpp reaches its OE/Vpp with no Vcc.
        {"24-pin part under a 28-pin type", 0, 6, "2732B", sim::HazardKind::VppWithoutVcc},
        {"21 V part under a 12.5 V type", 0, 6, "2764", std::nullopt},
        {"12.5 V part under a 21 V type", 0, 5, "2764A", sim::HazardKind::OverVoltage},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HeadBench b;
        b.select(k.family, k.row, ALGO_INTL);
        for (int s = 0; s < 4; ++s) b.rack.plug(s, k.family, k.row);
        b.rack.plug(1, k.chip);
        b.set_zone(0x0000, 0x00FF, 0x0F00);
        b.run_to_prompt(program_operation, "Y");
        EXPECT_EQ(b.outcome(), "Some error   ");
        EXPECT_EQ(b.results(65), (std::vector<std::string>{"#1  Ok   0FFF", "#2 Error 0F00",
                                                            "#3  Ok   0FFF", "#4  Ok   0FFF"}));
        for (int s : {0, 2, 3}) EXPECT_TRUE(b.chip_holds(s, 0x0000)) << s;
        // Only the mismatched chip is at risk, and it is recorded.
        const auto& hazards = b.card.hazards();
        EXPECT_EQ(hazards.empty(), !k.hazard) << b.card.hazard_report();
        for (const sim::Hazard& h : hazards) {
            EXPECT_EQ(h.socket, 1);
            EXPECT_EQ(h.kind, *k.hazard);
        }
        if (k.hazard == sim::HazardKind::OverVoltage) {
            // 21 V on its Vpp pin rated for 14 V, and on its OE, beyond what the card imposes.
            ASSERT_FALSE(hazards.empty());
            EXPECT_EQ(hazards[0].pin, 1);
            EXPECT_EQ(hazards[0].mv, 21000);
            EXPECT_EQ(hazards[0].rating_mv, 14000);
            EXPECT_TRUE(b.rack.chip(1).damaged());
        }
    }
}

namespace {

// x64A (PGM on pin 27) with chips in every socket and pin logging on; a zone of one byte
// unless a test sets another.
struct GangBench : HeadBench {
    GangBench(std::uint16_t algorithm, std::vector<sim::ChipFaults> faults) {
        select(0, 6, algorithm);
        faults.resize(4);
        for (int s = 0; s < 4; ++s) rack.plug(s, 0, 6, faults[s]);
        p().buffer[0x0155] = 0x5A;
        set_zone(0x0155, 0x0155, 0x0155);
        card.clear_trace();
        card.set_pin_logging(true);
    }
    std::vector<sim::Pulse> pgm_pulses(int socket = 0) const { return card.pulses(socket, 27, true); }
};

sim::ChipFaults slow(unsigned pulses) {
    sim::ChipFaults f;
    f.slow_pulses = pulses;
    return f;
}

sim::ChipFaults stuck(std::uint32_t address, std::uint8_t bits) {
    sim::ChipFaults f;
    f.stuck.push_back({address, bits});
    return f;
}

}  // namespace

TEST(Gang, IntelligentPulsesFollowTheSlowestSocket) {
    struct Case {
        unsigned slowest;  // pulses the slow chip in socket 3 needs
        std::size_t pulses;
    };
    for (const Case& k : {Case{1, 1 + 3}, Case{3, 3 + 9}, Case{7, 7 + 21}}) {
        GangBench b(ALGO_INTL, {{}, {}, slow(k.slowest)});
        b.run_to_prompt(program_operation, "Y");
        EXPECT_EQ(b.outcome(), "All ok       ") << k.slowest;
        // Every socket sees every pulse, each 1 ms wide.
        for (int s = 0; s < 4; ++s) EXPECT_EQ(b.pgm_pulses(s).size(), k.pulses) << k.slowest;
        for (const sim::Pulse& pulse : b.pgm_pulses()) EXPECT_GE(pulse.width_ns, 1'000'000u);
        // The overprogram pulses too have the byte driven on D0-D7, not a floating bus.
        for (const sim::Pulse& pulse : b.pgm_pulses())
            EXPECT_EQ(b.bus_at(0, pulse.start_ns), std::optional<std::uint8_t>(0x5A)) << k.slowest;
        for (int s = 0; s < 4; ++s) EXPECT_EQ(b.rack.chip(s).contents()[0x0155], 0x5A);
    }
}

TEST(Gang, StuckBitFailsItsSocketAtItsAddressWhileTheOthersProgramFully) {
    GangBench b(ALGO_QUICK, {{}, stuck(0x0110, 0x20)});
    b.p().buffer[0x0010] = 0x00;
    b.set_zone(0x0000, 0x003F, 0x0100);
    b.card.set_pin_logging(false);
    b.run_to_prompt(program_operation, "Y");
    EXPECT_EQ(b.outcome(), "Some error   ");
    EXPECT_EQ(b.text(16, 65, 13), "#2 Error 0110");
    for (int s : {0, 2, 3}) EXPECT_TRUE(b.chip_holds(s, 0x0000)) << s;
    // The failed socket had the pulses the others needed: all but the stuck bit are written.
    std::vector<std::uint8_t> expected(b.p().buffer.begin(), b.p().buffer.begin() + 0x40);
    expected[0x10] = 0x20;
    const auto chip = b.rack.chip(1).contents();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), chip.begin() + 0x100));
}

TEST(Gang, EverySocketFailingEndsThePass) {
    const sim::ChipFaults bad = stuck(0x0110, 0x01);
    GangBench b(ALGO_QUICK, {bad, bad, bad, bad});
    b.p().buffer[0x0010] = 0xFE;
    b.set_zone(0x0000, 0x003F, 0x0100);
    b.run_to_prompt(program_operation, "Y");
    // 16 bytes of two pulses, then 50 for the byte none could take, then nothing.
    EXPECT_EQ(b.pgm_pulses().size(), 16 * 2 + 50u);
    EXPECT_EQ(b.results(65), OpsBench::all_sockets(false, 0x0110));
    for (int s = 0; s < 4; ++s) EXPECT_EQ(b.rack.chip(s).contents()[0x0111], 0xFF) << s;
}

TEST(Gang, BlankCheckThenProgramRefusesOnlyWhenNoWorkingSocketIsBlank) {
    struct Case {
        unsigned written;  // sockets (bits) holding a byte before
        bool refused;
    };
    for (const Case& k : {Case{0xF, true}, Case{0x7, false}, Case{0xC, false}}) {
        HeadBench b;
        for (int s = 0; s < 4; ++s) b.rack.plug(s, 0, 6);
        const std::uint8_t byte = 0x00;
        for (int s = 0; s < 4; ++s)
            if (k.written & (1u << s)) b.rack.chip(s).load({&byte, 1});
        b.set_zone(0x0000, 0x003F, 0x0000);
        b.p().buffer[0] = 0x00;
        b.card.set_pin_logging(true);
        b.run_to_prompt(blank_program_operation, "Y");
        EXPECT_EQ(b.text(13, 41, 13), k.refused ? "All not blank" : "All ok       ") << k.written;
        EXPECT_EQ(b.card.pulses(0, 27, true).empty(), k.refused) << k.written;
        if (!k.refused) {
            for (int s = 0; s < 4; ++s) EXPECT_TRUE(b.chip_holds(s, 0x0000)) << s;
        }
        EXPECT_TRUE(b.at_rest());
    }
}

TEST(Gang, SocketsBeyondTheWorkingCountAreNeitherReadNorReported) {
    GangBench b(ALGO_INTL, {});
    b.p().sockets.working_count = 2;
    b.p().results[2] = {1, 0x4242};
    b.p().results[3] = {0, 0x0101};
    b.run_to_prompt(program_operation, "Y");
    EXPECT_EQ(b.outcome(), "All ok       ");
    EXPECT_EQ(b.reads_of_socket(2) + b.reads_of_socket(3), 0u);
    EXPECT_EQ(b.p().results[2].failed, 1);
    EXPECT_EQ(b.p().results[2].last_address, 0x4242u);
    EXPECT_EQ(b.p().results[3].last_address, 0x0101u);
    EXPECT_EQ(b.text(17, 65, 13), std::string(13, ' '));
    // The sockets share CE, PGM, Vpp and the data bus: the gang's pulses reach their chips too.
    EXPECT_EQ(b.pgm_pulses(2).size(), 4u);
}

TEST(Gang, IntrGivesNoPulseAtAll) {
    GangBench b(ALGO_INTR, {});
    b.run_to_prompt(program_operation, "Y");
    EXPECT_TRUE(b.pgm_pulses().empty());
    EXPECT_EQ(b.card.pulses(0, 20, true).size(), 1u);  // CE low for the verify pass only
    EXPECT_EQ(b.port_writes(3).size(), 0u);  // the data bus never became an output
    EXPECT_EQ(b.outcome(), "Some error   ");
    EXPECT_EQ(b.text(15, 65, 13), "#1 Error 0155");
    EXPECT_TRUE(b.at_rest());
}

TEST(Trace, PulseWidthsOfEachAlgorithmAtThePins) {
    struct Case {
        Prefix family;
        std::uint16_t row, algorithm;
        int pin;  // where the type's pulse arrives
        std::uint64_t min_ns, max_ns;
    };
    const Case cases[] = {
        {0, 6, ALGO_NORMAL, 27, 50'000'000, 56'000'000},
        {0, 6, ALGO_INTL, 27, 1'000'000, 1'120'000},
        {0, 6, ALGO_QUICK, 27, 100'000, 120'000},
        {2, 2, ALGO_NSCMOS, 27, 500'000, 560'000},
        {0, 11, ALGO_INTL, 20, 1'000'000, 1'120'000},  // x512: CE pulsed, Vpp on OE
    };
    for (const Case& k : cases) {
        HeadBench b;
        b.select(k.family, k.row, k.algorithm);
        for (int s = 0; s < 4; ++s) b.rack.plug(s, k.family, k.row);
        b.set_zone(0x0000, 0x0003, 0x0000);
        b.card.set_pin_logging(true);
        b.p().sockets.working_count = 1;
        b.run_to_prompt(program_operation, "Y");
        EXPECT_EQ(b.outcome(), "All ok       ") << k.algorithm;
        // Before the verify pass: the pulses of the programming pass.
        std::vector<sim::Pulse> pulses = b.card.pulses(0, k.pin, true);
        ASSERT_FALSE(pulses.empty());
        std::size_t counted = 0;
        for (const sim::Pulse& pulse : pulses) {
            if (pulse.width_ns < 50'000) continue;  // the verify reads' CE
            ++counted;
            EXPECT_GE(pulse.width_ns, k.min_ns) << k.algorithm;
            EXPECT_LE(pulse.width_ns, k.max_ns) << k.algorithm;
        }
        EXPECT_GE(counted, 4u) << k.algorithm;
    }
}

TEST(Trace, SuppliesInOrderWithTheirSettlingTimes) {
    // x64A: Vpp on pin 1; x512: Vpp on OE (pin 22) between pulses only.
    for (std::uint16_t row : {6, 11}) {
        HeadBench b;
        b.select(0, row, ALGO_INTL);
        for (int s = 0; s < 4; ++s) b.rack.plug(s, 0, row);
        b.set_zone(0x0000, 0x0003, 0x0000);
        b.card.set_pin_logging(true);
        b.run_to_prompt(program_operation, "Y");
        const int vpp_pin = row == 6 ? 1 : 22;
        const auto vcc = b.card.pin_history(0, 28);
        const auto vpp = b.card.pin_history(0, vpp_pin);
        auto first_time = [](const std::vector<sim::PinChange>& h, auto pred) {
            for (const auto& c : h)
                if (pred(c.level.mv)) return c.time_ns;
            return std::uint64_t{0};
        };
        // The last change from a level that holds `pred` to one that does not.
        auto last_end = [](const std::vector<sim::PinChange>& h, auto pred) {
            std::uint64_t t = 0;
            for (std::size_t i = 1; i < h.size(); ++i)
                if (pred(h[i - 1].level.mv) && !pred(h[i].level.mv)) t = h[i].time_ns;
            return t;
        };
        const std::uint64_t vcc_on = first_time(vcc, [](auto mv) { return mv > 0; });
        const std::uint64_t vpp_on = first_time(vpp, [](auto mv) { return mv >= 12000; });
        const std::uint64_t vpp_last_off = last_end(vpp, [](auto mv) { return mv >= 12000; });
        const std::uint64_t vcc_off = last_end(vcc, [](auto mv) { return mv > 0; });
        const auto pulses = b.card.pulses(0, row == 6 ? 27 : 20, true);
        ASSERT_TRUE(vcc_on && vpp_on && vpp_last_off && vcc_off && !pulses.empty()) << row;
        const std::uint64_t ms200 = 200 * kUnitNs;
        EXPECT_GE(vpp_on - vcc_on, ms200) << row;
        EXPECT_GE(vcc_off - vpp_last_off, 3 * ms200) << row;  // off, 400 ms, normal Vcc, 200 ms
        if (row == 6) {
            // Vpp for the whole pass, settled for 400 ms before the first pulse.
            EXPECT_GE(pulses.front().start_ns - vpp_on, 2 * ms200);
            EXPECT_GT(vpp_last_off, pulses.back().start_ns + pulses.back().width_ns);
        }
        EXPECT_TRUE(b.card.hazards().empty()) << b.card.hazard_report();
        EXPECT_TRUE(b.at_rest());
    }
}

TEST(Trace, ReadPassHoldsCeExceptForAddressLatchedParts) {
    struct Case {
        Prefix family;
        std::uint16_t row;
        std::size_t ce_pulses;
    };
    for (const Case& k : {Case{0, 6, 1}, Case{1, 0, 16}, Case{2, 2, 1}}) {
        HeadBench b;
        b.select(k.family, k.row, k.family == 2 ? ALGO_NSCMOS : ALGO_INTL);
        b.rack.plug(0, k.family, k.row);
        std::vector<std::uint8_t> bytes(16);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 29);
        b.rack.chip(0).load(bytes);
        b.set_zone(0x0000, 0x000F, 0x0000);
        b.card.set_pin_logging(true);
        b.run_to_prompt(read_operation, "Y");
        EXPECT_EQ(b.card.pulses(0, 20, true).size(), k.ce_pulses) << k.family;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), b.p().buffer.begin())) << k.family;
        EXPECT_TRUE(b.at_rest());
    }
}

TEST(Trace, EveryTypesProgramPulsesKeepTheirSetupAndHoldTimesAtThePins) {
    for (const TypeCase& t : kTypes) {
        SCOPED_TRACE(t.name);
        const std::uint16_t algorithm = t.family == 2            ? ALGO_NSCMOS
                                        : (t.programs & kIntl) ? ALGO_INTL
                                                               : ALGO_NORMAL;
        HeadBench b;
        b.select(t.family, t.row, algorithm);
        for (int s = 0; s < 4; ++s) b.rack.plug(s, t.family, t.row);
        b.set_zone(0x0000, 0x0003, 0x0000);
        b.card.set_pin_logging(true);
        b.run_to_prompt(program_operation, "Y");
        ASSERT_EQ(b.outcome(), "All ok       ");

        const sim::PinMap& map = b.rack.chip(0).model().pins();
        auto socket_pin = [&](int pin) { return sim::socket_pin_of(pin, map.package); };
        std::vector<int> signals{socket_pin(map.vpp)};
        if (map.oe != map.vpp) signals.push_back(socket_pin(map.oe));
        for (std::uint8_t d : map.data) signals.push_back(socket_pin(d));
        std::size_t checked = 0;
        for (const sim::Pulse& pulse :
             b.card.pulses(0, socket_pin(map.pulse), !map.pulse_active_high)) {
            // Program pulses: under Vpp, and no longer than a standard one.
            if (b.level_at(0, socket_pin(map.vpp), pulse.start_ns).mv < 10000) continue;
            if (pulse.width_ns < 50'000 || pulse.width_ns > 100'000'000) continue;
            ++checked;
            const std::uint64_t end = pulse.start_ns + pulse.width_ns;
            for (int pin : signals) {
                for (const sim::PinChange& c : b.card.pin_history(0, pin)) {
                    if (c.time_ns <= pulse.start_ns)
                        EXPECT_GE(pulse.start_ns - c.time_ns, 2000u) << "setup, pin " << pin;
                    else if (c.time_ns >= end)
                        EXPECT_GE(c.time_ns - end, 2000u) << "hold, pin " << pin;
                    else
                        ADD_FAILURE() << "pin " << pin << " changed during a pulse";
                }
            }
        }
        EXPECT_GE(checked, 4u);
    }
}

TEST(Gang, BlankCheckThenProgramProgramsTheSocketThatWasNotBlankToo) {
    // Socket 2 holds the zone's first byte already and is slow: the blank check fails it, and
    // only a race that counts it again gives it the pulses it needs.
    HeadBench b;
    b.select(0, 6, ALGO_QUICK);
    for (int s = 0; s < 4; ++s) b.rack.plug(s, 0, 6, s == 1 ? slow(3) : sim::ChipFaults{});
    b.set_zone(0x0000, 0x000F, 0x0000);
    const std::uint8_t first = b.p().buffer[0] = 0x00;
    b.rack.chip(1).load({&first, 1});
    b.run_to_prompt(blank_program_operation, "Y");
    EXPECT_EQ(b.text(16, 50, 13), "#2 Error 0000");
    EXPECT_EQ(b.outcome(), "All ok       ");
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(b.chip_holds(s, 0x0000)) << s;
    EXPECT_TRUE(b.card.hazards().empty()) << b.card.hazard_report();
}

TEST(Mismatch, AWrongVppLevelForTheModeIsRefusedByTheChips) {
    // 12.5 V CMOS parts take 12.5 +-0.3 V with 50 ms pulses: 13 V (the quick pulses' level)
    // under NORMAL programs nothing.
    struct Case {
        Prefix family;
        std::uint16_t row;
    };
    for (const Case& k : {Case{0, 9}, Case{0, 6}, Case{1, 1}}) {
        HeadBench b;
        b.select(k.family, k.row, ALGO_NORMAL);
        for (int s = 0; s < 4; ++s) b.rack.plug(s, k.family, k.row);
        b.set_zone(0x0000, 0x0003, 0x0000);
        set_vpp_level(b.p().card, 1);
        b.run_to_prompt(program_operation, "Y");
        EXPECT_EQ(b.outcome(), "Some error   ") << k.row;
        for (int s = 0; s < 4; ++s) EXPECT_TRUE(b.rack.chip(s).blank()) << k.row;
    }
}
