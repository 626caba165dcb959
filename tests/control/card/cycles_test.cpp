/*
 * Checks the programming cycles by the exact port accesses each produces and by the time each
 * waits on a BenchClock. context() sets the card at base 0x2A0, runs card_init and vcc_on, and
 * clears the record. It then builds a CycleContext whose family and row pick the pulse and
 * verify-read routines from ProgramPulseTable and VerifyReadTable. The last test holds both tables
 * row by row against the routine each device type takes.
 */
#include "control/card/cycles.h"
#include "control/card/program_algorithm.h"

#include <gtest/gtest.h>

#include "tests/support/bench.h"
#include "tests/support/fake_services.h"

using namespace control;

namespace {

constexpr std::uint16_t A = 0x2A0, B = 0x2A1, C = 0x2A2, CTRL = 0x2A3, LATCH = 0x2A4;
using Accesses = std::vector<std::tuple<char, std::uint16_t, std::uint8_t>>;  // 'w'/'r', port, value

struct CyclesTest : ::testing::Test {
    test_support::RecordingPortIo io;
    test_support::BenchClock clock;
    Timing timing{clock};
    Card card{io};

    // Each call returns the card to Vcc on, Vpp off and CE off with an empty record, so every case
    // starts from port A 0x20 and only its own accesses are compared.
    CycleContext context(std::uint16_t family, std::uint16_t row, std::uint16_t algorithm) {
        card.ports = card_ports_for(0x2A0);
        card_init(card);
        vcc_on(card);
        io.accesses.clear();
        return CycleContext{card, timing, family, row, algorithm};
    }
    // Reads keep value 0 so they compare by position alone.
    Accesses accesses() const {
        Accesses out;
        for (auto& a : io.accesses) out.emplace_back(a.write ? 'w' : 'r', a.port, a.write ? a.value : 0);
        return out;
    }
};

}  // namespace

TEST_F(CyclesTest, PulseCyclesDriveThePortAStepsInOrder) {
    struct Case {
        const char* name;
        std::uint16_t family, row;
        Accesses expected;  // program_pulse(0x5A) from Vcc on, Vpp off, CE off
    };
    // Each cycle switches the bus out (0x81, then A and C rewritten), puts the byte on B, pulses,
    // and switches back in. pulse_pgm raises CE (0xA0) then PGM (0xE0), pulse_ce raises CE only,
    // and pulse_ce_vpp turns Vpp on (0x00) before CE (0x80).
    const Case cases[] = {
        {"pulse_pgm (0/5)", 0, 5,
         {{'w', CTRL, 0x81}, {'w', A, 0x20}, {'w', C, 0x10}, {'w', B, 0x5A},
          {'w', A, 0xA0}, {'w', A, 0xE0}, {'w', A, 0xA0}, {'w', A, 0x20},
          {'w', CTRL, 0x83}, {'w', A, 0x20}, {'w', C, 0x10}}},
        {"pulse_ce (0/9)", 0, 9,
         {{'w', CTRL, 0x81}, {'w', A, 0x20}, {'w', C, 0x10}, {'w', B, 0x5A},
          {'w', A, 0xA0}, {'w', A, 0x20},
          {'w', CTRL, 0x83}, {'w', A, 0x20}, {'w', C, 0x10}}},
        {"pulse_ce_vpp (2/7)", 2, 7,
         {{'w', CTRL, 0x81}, {'w', A, 0x20}, {'w', C, 0x10}, {'w', B, 0x5A},
          {'w', A, 0x00}, {'w', A, 0x80}, {'w', A, 0x00}, {'w', A, 0x20},
          {'w', CTRL, 0x83}, {'w', A, 0x20}, {'w', C, 0x10}}},
    };
    for (const Case& k : cases) {
        CycleContext ctx = context(k.family, k.row, ALGO_INTL);
        program_pulse(ctx, 0x5A);
        EXPECT_EQ(accesses(), k.expected) << k.name;
    }
}

TEST_F(CyclesTest, CeHighDeviceLiftsPin23AroundTheBusSwitchAndPulsesCeHigh) {
    CycleContext ctx = context(0, 0, ALGO_NORMAL);
    set_socket_class(card, 0);
    programming_power_on(ctx);  // CE on for the whole pass
    io.accesses.clear();
    program_pulse(ctx, 0x00);
    // CE stays on (0xA0) across both bus switches, and the latch drops 0x10 (0x3C to 0x2C) around
    // each mode word. The pulse turns Vpp on with CE (0x80), then drops CE to 0x00 for the pulse
    // itself, then restores 0x80 and 0xA0.
    Accesses expected{{'w', LATCH, 0x2C}, {'w', CTRL, 0x81}, {'w', A, 0xA0}, {'w', C, 0x10},
                      {'w', LATCH, 0x3C}, {'w', B, 0x00},
                      {'w', A, 0x80}, {'w', A, 0x00}, {'w', A, 0x80}, {'w', A, 0xA0},
                      {'w', LATCH, 0x2C}, {'w', CTRL, 0x83}, {'w', A, 0xA0}, {'w', C, 0x10},
                      {'w', LATCH, 0x3C}};
    EXPECT_EQ(accesses(), expected);
    io.accesses.clear();
    programming_power_off(ctx);  // Vpp off, 200 units later CE off
    // Vpp is already off after the pulse, so the first write repeats 0xA0 before CE drops to 0x20.
    EXPECT_EQ(accesses(), (Accesses{{'w', A, 0xA0}, {'w', A, 0x20}}));
}

TEST_F(CyclesTest, PulseWidthFollowsTheAlgorithm) {
    struct Case {
        std::uint16_t algorithm;
        std::uint64_t length_ns;
    };
    // A unit is a fiftieth of the 54.925 ms tick; the shortest pulse is a tenth plus one pass.
    for (const Case& k : {Case{ALGO_NORMAL, 54'925'000}, Case{ALGO_INTL, 1'098'500},
                          Case{ALGO_QUICK, 110'850}, Case{ALGO_NSCMOS, 549'250},
                          Case{ALGO_INTR, 549'250}}) {
        // Row 9 of family 0 is pulse_ce. The five lengths are those of delay_50ms, delay_1ms,
        // delay_500us and delay_100us: one tick for NORMAL, a fiftieth for INTL, half that for
        // NSCMOS and INTR, and the 100 µs delay for QUICK.
        CycleContext ctx = context(0, 9, k.algorithm);
        std::uint64_t before = clock.total_waited_ns();
        pulse_ce(ctx);
        EXPECT_EQ(clock.total_waited_ns() - before, k.length_ns) << k.algorithm;
        EXPECT_EQ(timing.long_pulses, 0u);
    }
}

TEST_F(CyclesTest, PulsesMoreThanATenthOverTheirLengthAreCounted) {
    struct Case {
        std::uint16_t algorithm;
        std::uint64_t late_ns;
        std::uint32_t long_pulses;  // of the four pulse cycles, one pulse each
    };
    // A pulse counts as long only when it overruns its length by more than a tenth. For QUICK (110
    // 850 ns) a 11 085 ns overrun is not long, but 11 185 ns is. For NORMAL (54 925 000 ns), 5 ms
    // stays under the tenth of 5 492 500.
    const std::uint64_t quick = pulse_length_ns(ALGO_QUICK), normal = pulse_length_ns(ALGO_NORMAL);
    const Case cases[] = {
        {ALGO_QUICK, 0, 0},
        {ALGO_QUICK, quick / 10, 0},  // exactly 10 % over is not long
        {ALGO_QUICK, quick / 10 + 100, 4},
        {ALGO_QUICK, 16'000'000, 4},  // preempted for a whole time slice
        {ALGO_NORMAL, 5'000'000, 0},
        {ALGO_NORMAL, normal / 10 + 1'000, 4},
    };
    for (const Case& k : cases) {
        clock.late_ns = k.late_ns;
        timing.long_pulses = 0;
        for (std::uint16_t row : {0, 1, 2, 9}) {  // pulse_ce_high, pulse_pgm, pulse_ce_vpp, pulse_ce
            CycleContext ctx = context(0, row, k.algorithm);
            pulse_cycle_for(ctx)(ctx);
        }
        EXPECT_EQ(timing.long_pulses, k.long_pulses) << k.algorithm << " late " << k.late_ns;
    }
}

TEST_F(CyclesTest, VerifyReadsSelectTheSocket) {
    struct Case {
        const char* name;
        std::uint16_t family, row;
        Accesses expected;
        std::uint64_t settle_ns;
    };
    // Index 2 selects port A bit 0x04, and the read returns 0xFF in this fixture. read_settled and
    // read_ce_settled wait the 100 µs delay (110 850 ns) after selecting the socket, while
    // read_with_ce raises CE first and waits nothing.
    const Case cases[] = {
        {"read_settled", 0, 9, {{'w', A, 0x24}, {'r', B, 0}, {'w', A, 0x20}}, 110'850},
        {"read_with_ce", 0, 6,
         {{'w', A, 0xA0}, {'w', A, 0xA4}, {'r', B, 0}, {'w', A, 0xA0}, {'w', A, 0x20}}, 0},
        {"read_ce_settled", 0, 10,
         {{'w', A, 0x24}, {'w', A, 0xA4}, {'r', B, 0}, {'w', A, 0x24}, {'w', A, 0x20}}, 110'850},
    };
    for (const Case& k : cases) {
        CycleContext ctx = context(k.family, k.row, ALGO_INTL);
        std::uint64_t before = clock.total_waited_ns();
        EXPECT_EQ(verify_read(ctx, 2), 0xFF) << k.name;
        EXPECT_EQ(accesses(), k.expected) << k.name;
        EXPECT_EQ(clock.total_waited_ns() - before, k.settle_ns) << k.name;
    }
}

// Families 0 and 2 raise CE (0xA0) once for the whole pass, while family 1 raises it only around
// each byte. The six port C writes are one reset pulse and two advances, which reach address 2.
TEST_F(CyclesTest, ReadPassHoldsCeExceptForAddressLatchedParts) {
    for (std::uint16_t family : {0, 1, 2}) {
        CycleContext ctx = context(family, 0, ALGO_INTL);
        begin_read_pass(ctx, 2);
        begin_byte_read(ctx);
        read_socket(ctx, 0);
        end_byte_read(ctx);
        end_read_pass(ctx);
        Accesses expected;
        if (family != 1) expected.push_back({'w', A, 0xA0});
        std::uint8_t a = family != 1 ? 0xA0 : 0x20;
        for (auto v : {0x50, 0x10, 0x90, 0x10, 0x90, 0x10}) expected.push_back({'w', C, v});
        if (family == 1) expected.push_back({'w', A, 0xA0}), a = 0xA0;
        expected.push_back({'w', A, static_cast<std::uint8_t>(a | 1)});
        expected.push_back({'r', B, 0});
        expected.push_back({'w', A, a});
        if (family == 1) expected.push_back({'w', A, 0x20});
        // After the read, port A is rewritten without the socket bit. Family 1 drops CE at the
        // byte's end and writes 0x20 again at the pass end. The others keep CE until the pass end
        // and drop it there.
        expected.push_back({'w', A, family == 1 ? std::uint8_t{0x20} : std::uint8_t{0xA0}});
        if (family != 1) expected.push_back({'w', A, 0x20});
        EXPECT_EQ(accesses(), expected) << family;
    }
}

// Both tables row by row against the device types' cycles: a wrong routine in any one row
// programs or reads that type the wrong way.
TEST(CycleTables, EveryTypeHasItsPulseAndItsVerifyRead) {
    struct Row {
        std::uint16_t family, row;
        const char* type;
        PulseCycle pulse;
        VerifyReadCycle read;
    };
    const Row rows[] = {
        {0, 0, "x16", pulse_ce_high, read_settled},
        {0, 1, "x16B", pulse_pgm, read_with_ce},
        {0, 2, "x32", pulse_ce_vpp, read_with_ce},
        {0, 3, "x32A", pulse_ce_vpp, read_with_ce},
        {0, 4, "x32B", pulse_ce_vpp, read_with_ce},
        {0, 5, "x64", pulse_pgm, read_with_ce},
        {0, 6, "x64A", pulse_pgm, read_with_ce},
        {0, 7, "x128", pulse_pgm, read_with_ce},
        {0, 8, "x128A", pulse_pgm, read_with_ce},
        {0, 9, "x256", pulse_ce, read_settled},
        {0, 10, "x256HV", pulse_ce_vpp, read_ce_settled},
        {0, 11, "x512", pulse_ce_vpp, read_with_ce},
        {0, 12, "x512HV", pulse_ce_vpp, read_with_ce},
        {1, 0, "x64", pulse_pgm, read_with_ce},
        {1, 1, "x256", pulse_ce, read_settled},
        {2, 0, "x16B", pulse_pgm, read_with_ce},
        {2, 1, "x32B", pulse_ce_vpp, read_with_ce},
        {2, 2, "x64", pulse_pgm, read_with_ce},
        {2, 3, "x128", pulse_pgm, read_with_ce},
        {2, 4, "xCP128", pulse_ce, read_settled},
        {2, 5, "x256", pulse_ce, read_settled},
        {2, 6, "x256B", pulse_ce, read_settled},
        {2, 7, "x512", pulse_ce_vpp, read_with_ce},
        {2, 8, "x512A", pulse_ce_vpp, read_with_ce},
        {2, 9, "x64", pulse_pgm, read_with_ce},
    };
    // Counting rows per family makes a table with an extra or missing row fail before the
    // row-by-row comparison.
    std::array<std::size_t, 3> per_family{};
    for (const Row& r : rows) ++per_family[r.family];
    for (std::size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(ProgramPulseTable[f].size(), per_family[f]) << f;
        EXPECT_EQ(VerifyReadTable[f].size(), per_family[f]) << f;
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.family) + " " + r.type);
        ASSERT_LT(r.row, ProgramPulseTable[r.family].size());
        ASSERT_LT(r.row, VerifyReadTable[r.family].size());
        // Compares function pointers, so each row must name the very routine, not one that acts
        // alike.
        EXPECT_EQ(ProgramPulseTable[r.family][r.row], r.pulse);
        EXPECT_EQ(VerifyReadTable[r.family][r.row], r.read);
    }
}
