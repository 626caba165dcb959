/*
 * Tests the programming flows on four plain chips: the byte cycle of each algorithm, failing and
 * stuck sockets, sockets beyond the working count, the live address, supply sequencing,
 * blank-check-then-program, zones cut at the device's end and the count of long pulses. Each test
 * selects a family and algorithm, sets a zone, runs the program operation up to its final prompt
 * and reads the result from the chips, the card's trace and the screen. The pulse and read counts
 * come from the trace, so it is cleared right before each run.
 */
#include "control/ops/programming.h"

#include <gtest/gtest.h>

#include "control/screen/operation_keys.h"
#include "control/screen/operation_screen.h"
#include "tests/control/ops/ops_bench.h"

using namespace control;
using ops_test::OpsBench;
using ops_test::PlainChip;

namespace {

// Four blank plain chips in the head and a random buffer; 27/27C x64A unless chosen otherwise.
struct ProgramBench : OpsBench {
    // The buffer comes from seed 11; the chips start blank (0xFF).
    explicit ProgramBench(Model model = Model::Four) : OpsBench(model) {
        fill_buffer(11);
        plug_all(chips);
    }
    bool chip_holds_zone(int socket) const {
        const TargetZone& z = programmer.zone;
        // Compares each zone byte in the buffer with the cell at the matching device address; the
        // loop stops at the inclusive buffer_end.
        for (std::uint32_t k = 0; z.buffer_start + k <= z.buffer_end; ++k)
            if (chips[socket].cells[z.device_start + k] != programmer.buffer[z.buffer_start + k])
                return false;
        return true;
    }
    // Widths of the program strobe (port A bit 6) in the trace.
    std::vector<std::uint64_t> pgm_widths() const {
        std::vector<std::uint64_t> widths;
        std::uint64_t start = 0;
        std::uint8_t before = 0;
        for (const sim::PortAccess& a : port_writes(0)) {
            // Each PGM rising edge starts a width, and the next falling edge ends it.
            if ((a.value & PA_PGM) && !(before & PA_PGM)) start = a.time_ns;
            if (!(a.value & PA_PGM) && (before & PA_PGM)) widths.push_back(a.time_ns - start);
            before = a.value;
        }
        return widths;
    }
    // The time a wait of `length` takes on the bench, with the write that ends it.
    static std::uint64_t wait_ns(std::uint64_t length) { return length + sim::kBusCycleNs; }
    std::vector<PlainChip> chips{4};
};

}  // namespace

TEST(Programming, ByteCyclesOfEachAlgorithm) {
    struct Case {
        const char* name;
        Prefix family;
        std::uint16_t row, algorithm;
        unsigned socket2_needs;  // pulses before socket 2's cell takes the byte (the others: 1)
        unsigned pulses;         // given to the byte
        unsigned reads;          // of socket 1 (it verifies at once and is read at every attempt)
        bool socket2_fails;
    };
    // INTL gives n pulses until the slowest socket verifies, then 3n more (3 + 9 for n = 3); QUICK
    // gives n + 1. INTL and QUICK both stop at 50 when a socket never verifies; INTR gives no
    // pulse.
    const Case cases[] = {
        {"NORMAL", 0, 6, ALGO_NORMAL, 1, 1, 1, false},
        {"NORMAL, slow socket", 0, 6, ALGO_NORMAL, 2, 1, 1, true},
        {"INTL", 0, 6, ALGO_INTL, 1, 1 + 3, 1, false},
        {"INTL, socket needing 3", 0, 6, ALGO_INTL, 3, 3 + 9, 3, false},
        {"INTL, socket never verifying", 0, 6, ALGO_INTL, 60, 50, 50, true},
        {"QUICK", 0, 6, ALGO_QUICK, 1, 2, 1, false},
        {"QUICK, socket needing 3", 0, 6, ALGO_QUICK, 3, 3 + 1, 3, false},
        {"QUICK, socket never verifying", 0, 6, ALGO_QUICK, 60, 50, 50, true},
        {"NSCMOS", 2, 2, ALGO_NSCMOS, 1, 2, 1, false},
        {"INTR", 0, 6, ALGO_INTR, 1, 0, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ProgramBench b;
        b.select(k.family, k.row, k.algorithm);
        b.chips[1].pulses_needed = k.socket2_needs;
        b.p().buffer[0x0155] = 0x5A;
        // A one-byte zone: 0x5A at device address 0x0155.
        b.set_zone(0x0155, 0x0155, 0x0155);
        b.card.clear_trace();
        b.run_to_prompt(program_operation, "Y");

        EXPECT_EQ(b.rising(PA_PGM), k.pulses);
        // Socket 1 is read once after each pulse attempt, then once more by the verify pass.
        EXPECT_EQ(b.reads_of_socket(0), k.reads + 1);  // and once by the verify pass
        // A chip holds the byte only if it got pulses and is not the failing socket 2.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b.chip_holds_zone(i), !(i == 1 && k.socket2_fails) && k.pulses) << i;
        // Every pulse has the algorithm's width.
        for (std::uint64_t w : b.pgm_widths()) EXPECT_EQ(w, b.wait_ns(pulse_length_ns(k.algorithm)));
        EXPECT_EQ(b.text(13, 41, 10), k.socket2_fails ? "Some error" : "All ok    ");
        // Socket 2's VERIFY line ends at the zone's one address either way.
        EXPECT_EQ(b.text(16, 65, 13), k.socket2_fails ? "#2 Error 0155" : "#2  Ok   0155");
        EXPECT_TRUE(b.at_rest());
        // The simulated card must report no hazards during the whole pass.
        EXPECT_TRUE(b.card.hazards().empty()) << b.card.hazard_report();
    }
}

TEST(Programming, StuckBitFailsItsSocketWhileTheOthersProgramFully) {
    ProgramBench b;
    b.select(0, 6, ALGO_QUICK);
    b.set_zone(0x0000, 0x003F, 0x0100);
    // Byte 0x10 maps to device 0x0110, where chip 1's bit 0x04 cannot be cleared.
    b.p().buffer[0x10] = 0x00;
    b.chips[1].stuck_address = 0x0110;
    b.chips[1].stuck_bits = 0x04;
    b.run_to_prompt(program_operation, "Y");
    EXPECT_EQ(b.text(10, 45, 19), "   PROGRAM EPROM  :");
    EXPECT_EQ(b.text(12, 41, 16), "Verifying now...");
    EXPECT_EQ(b.text(13, 41, 10), "Some error");
    EXPECT_EQ(b.text(14, 41, 7), "Result:");
    EXPECT_EQ(b.results(65), (std::vector<std::string>{"#1  Ok   013F", "#2 Error 0110",
                                                        "#3  Ok   013F", "#4  Ok   013F"}));
    EXPECT_EQ(b.bells(), 3);
    EXPECT_TRUE(b.chip_holds_zone(0) && b.chip_holds_zone(2) && b.chip_holds_zone(3));
    // The failed socket kept receiving the pulses the others needed.
    EXPECT_EQ(b.chips[1].cells[0x0110], 0x04);
    b.chips[1].cells[0x0110] = 0x00;
    // With the stuck bit cleared by hand, the whole zone matches, so socket 2 was programmed
    // everywhere else.
    EXPECT_TRUE(b.chip_holds_zone(1));
}

TEST(Programming, AllSocketsFailingEndsThePassEarly) {
    ProgramBench b;
    b.select(0, 6, ALGO_QUICK);
    b.set_zone(0x0000, 0x003F, 0x0000);
    b.p().buffer[0x10] = 0x00;
    // Every socket is stuck at byte 0x10, so all of them fail there.
    for (PlainChip& chip : b.chips) chip.stuck_address = 0x10, chip.stuck_bits = 0x80;
    b.card.clear_trace();
    b.run_to_prompt(program_operation, "Y");
    // Bytes 0x00 to 0x0F take two QUICK pulses each (32), byte 0x10 takes the 50-pulse limit, and
    // then the pass ends.
    EXPECT_EQ(b.rising(PA_PGM), 16 * 2 + 50u);
    // Byte 0x11 was never reached, so it stays blank.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.chips[i].cells[0x11], 0xFF) << i;
    EXPECT_EQ(b.results(65), OpsBench::all_sockets(false, 0x0010));
}

TEST(Programming, SocketsBeyondTheWorkingCountAreNeitherReadNorCleared) {
    ProgramBench b;
    b.p().sockets.working_count = 2;
    // Socket 3's stored result is preset; with two working sockets it must come out unchanged.
    b.p().results[2] = {1, 0x4242};
    b.set_zone(0x0000, 0x001F, 0x0000);
    b.run_to_prompt(program_operation, "Y");
    EXPECT_EQ(b.text(13, 41, 6), "All ok");
    EXPECT_EQ(b.reads_of_socket(2) + b.reads_of_socket(3), 0u);
    EXPECT_EQ(b.p().results[2].failed, 1);
    EXPECT_EQ(b.p().results[2].last_address, 0x4242u);
    // Socket 3's VERIFY line (row 17) stays empty.
    EXPECT_EQ(b.text(17, 65, 13), std::string(13, ' '));
}

TEST(Programming, LiveAddressEverySixteenthOrTwoHundredFiftySixth) {
    struct Case {
        std::uint16_t algorithm;
        std::uint32_t zone_end;
        std::vector<std::string> shown;
    };
    // NORMAL shows every address, INTL every 16th and QUICK every 256th.
    const Case cases[] = {
        {ALGO_NORMAL, 0x0003, {"0000", "0001", "0002", "0003"}},
        {ALGO_INTL, 0x002F, {"0000", "0010", "0020"}},
        {ALGO_QUICK, 0x02FF, {"0000", "0100", "0200"}},
    };
    for (const Case& k : cases) {
        ProgramBench b;
        b.p().sockets.working_count = 1;
        b.select(0, 6, k.algorithm);
        b.set_zone(0x0000, k.zone_end, 0x0000);
        b.watch(12, 73, 4);
        b.run_to_prompt(program_operation, "Y");
        std::vector<std::string> shown;
        for (const std::string& s : b.seen)  // whole addresses, not the digits as they come
            if (s.find(' ') == std::string::npos) shown.push_back(s);
        EXPECT_EQ(shown, k.shown) << k.algorithm;
    }
}

TEST(Programming, SuppliesComeAndGoInOrderWithTheirSettlingTimes) {
    ProgramBench b;
    b.set_zone(0x0000, 0x0003, 0x0000);
    b.card.clear_trace();
    b.run_to_prompt(program_operation, "Y");
    // Times of the first and last port-A writes that change a bit.
    std::uint64_t vcc_on = 0, vpp_on = 0, first_pulse = 0, last_pulse = 0, vpp_off = 0, vcc_off = 0;
    // Both off bits start set, so the first write that clears each one is when that supply comes
    // on.
    std::uint8_t a = PA_VCC_OFF | PA_VPP_OFF;
    for (const sim::PortAccess& w : b.port_writes(0)) {
        if ((a & PA_VCC_OFF) && !(w.value & PA_VCC_OFF) && !vcc_on) vcc_on = w.time_ns;
        if ((a & PA_VPP_OFF) && !(w.value & PA_VPP_OFF) && !vpp_on) vpp_on = w.time_ns;
        if (!(a & PA_PGM) && (w.value & PA_PGM)) {
            if (!first_pulse) first_pulse = w.time_ns;
            last_pulse = w.time_ns;
        }
        if (!(a & PA_VPP_OFF) && (w.value & PA_VPP_OFF)) vpp_off = w.time_ns;
        if (!(a & PA_VCC_OFF) && (w.value & PA_VCC_OFF)) vcc_off = w.time_ns;
        a = w.value;
    }
    std::uint64_t vcc_raised = 0, vcc_normal = 0;
    for (const sim::PortAccess& w : b.port_writes(2)) {
        if ((w.value & PC_VCC_HIGH) && !vcc_raised) vcc_raised = w.time_ns;
        // Only a clear more than 1,000,000 ns after the last pulse counts as Vcc back to normal.
        if (vcc_raised && !(w.value & PC_VCC_HIGH) && w.time_ns > last_pulse + 1'000'000 && !vcc_normal)
            vcc_normal = w.time_ns;
    }
    // ms200 is 200 units of kUnitNs, the base of every settling time checked below.
    const std::uint64_t ms200 = 200 * kUnitNs;
    ASSERT_TRUE(vcc_raised && vcc_on && vpp_on && first_pulse && vpp_off && vcc_normal && vcc_off);
    // The order is: Vcc raised, then Vcc on, then Vpp on, then pulses, then Vpp off, then Vcc
    // normal, then Vcc off.
    EXPECT_LT(vcc_raised, vcc_on);
    EXPECT_GE(vpp_on - vcc_on, ms200);
    EXPECT_GE(first_pulse - vpp_on, 2 * ms200);  // 400 ms for Vpp to settle
    EXPECT_GT(vpp_off, last_pulse);
    EXPECT_GE(vcc_normal - vpp_off, 2 * ms200);
    EXPECT_GT(vcc_off, vcc_normal + ms200);
    EXPECT_TRUE(b.at_rest());
}

TEST(BlankProgram, RefusesOnlyWhenNoWorkingSocketIsBlank) {
    struct Case {
        Model model;
        std::vector<bool> written;  // sockets that hold a byte before
        bool refused;
    };
    const Case cases[] = {
        {Model::Four, {true, true, true, true}, true},
        {Model::Four, {false, false, true, true}, false},
        {Model::Four, {true, true, true, false}, false},
        {Model::One, {true}, true},
        {Model::One, {false}, false},
    };
    for (const Case& k : cases) {
        ProgramBench b(k.model);
        b.set_zone(0x0000, 0x001F, 0x0000);
        for (std::size_t i = 0; i < k.written.size(); ++i)
            if (k.written[i]) b.chips[i].cells[0x07] = b.p().buffer[0x07];
        b.card.clear_trace();
        b.run_to_prompt(blank_program_operation, "Y");
        EXPECT_EQ(b.text(10, 45, 31), "   BLANK CHECK,PROGRAM EPROM  :");
        EXPECT_EQ(b.text(14, 50, 5), "BLANK");
        // Socket 1's BLANK line gives 0007 if written, else the zone's last address 001F.
        EXPECT_EQ(b.text(15, 50, 13), k.written[0] ? "#1 Error 0007" : "#1  Ok   001F");
        // The four-socket model and the one-socket model word the refusal and the success
        // differently.
        const std::string refusal = k.model == Model::Four ? "All not blank" : "Not blank";
        const std::string ok = k.model == Model::Four ? "All ok" : "Ok";
        if (k.refused) {
            // Refused: no PGM pulse, no VERIFY column and three bells.
            EXPECT_EQ(b.text(13, 41, refusal.size()), refusal);
            EXPECT_EQ(b.rising(PA_PGM), 0u);
            EXPECT_EQ(b.text(14, 65, 6), "      ");
            EXPECT_EQ(b.bells(), 3);
        } else {
            // Every working socket was programmed, the ones not blank too.
            EXPECT_EQ(b.text(13, 41, ok.size() + 1), ok + " ");
            EXPECT_EQ(b.text(14, 65, 6), "VERIFY");
            EXPECT_EQ(b.text(15, 65, 13), "#1  Ok   001F");
            // Cell 7 already held the buffer's byte, so programming over it still leaves the whole
            // zone on the chip.
            for (std::size_t i = 0; i < k.written.size(); ++i) EXPECT_TRUE(b.chip_holds_zone(i)) << i;
        }
        EXPECT_TRUE(b.at_rest());
    }
}

TEST(ZonePastTheDevice, EveryPassStopsAtTheDevicesLastAddress) {
    // x64A (8 KB): a 512-byte zone placed 256 bytes before the device's end.
    ProgramBench b;
    // The device end would be 0x1F00 + 0x1FF = 0x20FF; the pass stops at 0x1FFF.
    b.set_zone(0x0000, 0x01FF, 0x1F00);
    b.run_to_prompt(program_operation, "Y");
    EXPECT_EQ(b.text(13, 41, 6), "All ok");
    EXPECT_EQ(b.text(13, 56, 16), "Zone cut at 1FFF");
    // Socket 1 reports 1FFF, the last address it reached.
    EXPECT_EQ(b.text(15, 65, 13), "#1  Ok   1FFF");
    for (PlainChip& chip : b.chips) {
        // The zone's first half is on the chip; the counter never wrapped to overwrite its start.
        EXPECT_TRUE(std::equal(chip.cells.begin() + 0x1F00, chip.cells.end(), b.p().buffer.begin()));
        EXPECT_TRUE(std::all_of(chip.cells.begin(), chip.cells.begin() + 0x1F00,
                                [](std::uint8_t c) { return c == 0xFF; }));
    }
}

// Pulses that ran more than a tenth over their length (preempted on the real clock) are counted
// during the pass and named after the outcome; a pass with none shows the outcome alone.
TEST(Programming, LongPulsesAreCountedOnTheOutcomeLine) {
    struct Case {
        const char* name;
        Model model;
        std::uint64_t late_ns;
        bool stuck;
        bool cut;
        std::string outcome;
    };
    // The QUICK pulse length, the basis of each late amount below.
    const std::uint64_t quick = pulse_length_ns(ALGO_QUICK);
    // A pulse lasts its length plus a bus cycle plus the lateness, so quick / 10 - kBusCycleNs
    // runs over by exactly a tenth and is not counted; quick / 5 is.
    const Case cases[] = {
        {"on time", Model::Four, 0, false, false, "All ok "},
        {"a tenth late", Model::Four, quick / 10 - sim::kBusCycleNs, false, false, "All ok "},
        // 16 bytes, two pulses each
        {"late", Model::Four, quick / 5, false, false, "All ok, 32 long pulses "},
        {"late, one socket", Model::One, quick / 5, false, false, "Ok, 32 long pulses "},
        // the stuck byte got 50 pulses, the 15 others two each
        {"late and failed", Model::Four, quick / 5, true, false, "Some error, 80 long pulses "},
        {"late, zone cut", Model::Four, quick / 5, false, true, "All ok, 32 long pulses "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ProgramBench b(k.model);
        b.select(0, 6, ALGO_QUICK);
        // With the cut, 0x1FF0 to 0x1FFF leaves room for 16 bytes, as without it.
        b.set_zone(0x0000, 0x000F, k.cut ? 0x1FF0 : 0x0100);
        if (k.cut) b.p().zone.buffer_end = 0x001F;  // 32 bytes from 1FF0: cut after 16
        if (k.stuck) {
            b.p().buffer[0x05] = 0x00;
            b.chips[0].stuck_address = 0x0105;
            b.chips[0].stuck_bits = 0x01;
        }
        // Every wait on the bench clock runs this many ns beyond its length.
        b.clock.late_ns = k.late_ns;
        b.run_to_prompt(program_operation, "Y");
        // 32 is 16 bytes at two pulses each; with the stuck byte, 50 + 15 * 2 = 80.
        EXPECT_EQ(b.text(13, 41, static_cast<int>(k.outcome.size())), k.outcome);
        if (k.cut) {
            EXPECT_EQ(b.text(12, 58, 16), "Zone cut at 1FFF");
        }
    }
}

// A count of 0 leaves the text alone, 1 is singular, and more are plural, each after a comma.
TEST(Programming, LongPulseTextIsSingularForOne) {
    EXPECT_EQ(with_long_pulses("All ok", 0), "All ok");
    EXPECT_EQ(with_long_pulses("All ok", 1), "All ok, 1 long pulse");
    EXPECT_EQ(with_long_pulses("Error at", 3), "Error at, 3 long pulses");
}
