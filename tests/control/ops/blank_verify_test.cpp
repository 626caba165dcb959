/*
 * Tests the confirm prompt and the verify and blank-check operations against simulated chips on an
 * OpsBench. CheckBench loads every chip with the zone's buffer bytes, so verify starts from a full
 * match. Each test then flips bits, or changes the working count or the zone, and runs an
 * operation through run_to_prompt with "Y". It then checks the screen text, the result lines, the
 * bells, the reads per socket and the card's port trace.
 */
#include "control/ops/blank_verify.h"

#include <gtest/gtest.h>

#include "control/screen/operation_keys.h"
#include "control/screen/operation_screen.h"
#include "tests/control/ops/ops_bench.h"

using namespace control;
using ops_test::OpsBench;
using ops_test::PlainChip;

namespace {

// Four chips holding the zone of a random buffer (27/27C x64A, the last 1 KB of the device).
struct CheckBench : OpsBench {
    explicit CheckBench(Model model = Model::Four) : OpsBench(model) {
        fill_buffer(7);
        // The zone holds 0x4FF - 0x100 + 1 = 0x400 bytes, so it covers device addresses 0x1C00 to
        // 0x1FFF. That is why passing sockets report 1FFF.
        set_zone(0x0100, 0x04FF, 0x1C00);  // the device's top: every address line moves
        // Cell 0x1C00 + k takes buffer byte 0x100 + k, so each socket matches the zone before a
        // test changes a bit.
        for (PlainChip& chip : chips)
            for (std::uint32_t k = 0; k < 0x400; ++k) chip.cells[0x1C00 + k] = programmer.buffer[0x100 + k];
        plug_all(chips);
    }
    std::vector<PlainChip> chips{4};
};

}  // namespace

TEST(ConfirmOperation, OnlyYRunsAndOtherKeysAreWiped) {
    struct Case {
        std::vector<int> keys;
        int result;
        std::string echo;  // left after the prompt
    };
    // The escape byte 0 and its follower 0x15 are discarded together, so 0x15 never counts as a
    // key. The keys x and q are wiped before 'y' is taken.
    const Case cases[] = {{{'Y'}, 1, "Y"},
                          {{'y'}, 1, "y"},
                          {{'x', 'q', 0, 0x15, 'y'}, 1, "y"},  // an extended key is dropped whole
                          {{'\r'}, 0, ""},
                          {{'\n'}, 0, ""},
                          {{0x1B}, 0, ""},
                          {{'n', 0x1B}, 0, ""}};
    for (const Case& k : cases) {
        OpsBench b;
        for (int key : k.keys) b.keys.press(key);
        EXPECT_EQ(confirm_operation(b.p().console, "Ready to check (Y/<CR>)?"), k.result);
        // Every pressed key is consumed, even the Esc that follows an 'n'.
        EXPECT_EQ(b.keys.pending(), 0u);
        const std::string expected = "Ready to check (Y/<CR>)?" + k.echo;
        // The row is padded to 38 columns. For "y", the 24-character prompt plus one echo leaves
        // 13 spaces, so wiped keys leave blanks.
        EXPECT_EQ(b.text(11, 41, 38), expected + std::string(38 - expected.size(), ' '));
    }
}

TEST(Verify, EachSocketReportsItsFirstDifference) {
    CheckBench b;
    b.chips[1].cells[0x1D23] ^= 0x10;
    b.chips[1].cells[0x1E00] ^= 0x01;  // later differences of a failed socket go unseen
    b.run_to_prompt(verify_operation, "Y");
    EXPECT_EQ(b.text(10, 45, 28), "   VERIFY with TARGET ZONE  ") << b.screen.dump();
    EXPECT_EQ(b.text(12, 41, 16), "Verifying now...");
    EXPECT_EQ(b.text(13, 41, 11), "Some error ");
    EXPECT_EQ(b.text(14, 41, 7), "Result:");
    EXPECT_EQ(b.text(14, 65, 6), "VERIFY");
    // A passing socket shows the zone's last device address. A failing socket shows its first
    // differing address.
    EXPECT_EQ(b.results(65), (std::vector<std::string>{"#1  Ok   1FFF", "#2 Error 1D23",
                                                        "#3  Ok   1FFF", "#4  Ok   1FFF"}));
    // A run with an error rings three times, where a clean run rings once.
    EXPECT_EQ(b.bells(), 3);
    // Socket 2 was read up to its failure, the others over the whole zone, each once an address.
    EXPECT_EQ(b.reads_of_socket(0), 0x400u);
    // Reading stops at the failing address, which is still read: 0x1D23 - 0x1C00 + 1 = 0x124
    // reads.
    EXPECT_EQ(b.reads_of_socket(1), 0x124u);
    EXPECT_TRUE(b.at_rest());
}

TEST(Verify, MatchingSocketsAndTheOneSocketModel) {
    struct Case {
        Model model;
        bool differ;
        std::string outcome;
        int bells;
    };
    for (const Case& k : {Case{Model::Four, false, "All ok", 1}, Case{Model::One, false, "Ok", 1},
                          Case{Model::One, true, "Error at", 3}}) {
        CheckBench b(k.model);
        // Bit 7 is flipped at 0x1FFF, the zone's last address, so the failed and the passing line
        // show the same address and differ only in state.
        if (k.differ) b.chips[0].cells[0x1FFF] ^= 0x80;
        b.run_to_prompt(verify_operation, "Y");
        EXPECT_EQ(b.text(13, 41, 11), k.outcome + std::string(11 - k.outcome.size(), ' '));
        EXPECT_EQ(b.bells(), k.bells);
        EXPECT_EQ(b.text(15, 65, 14), k.differ ? "#1 Error 1FFF " : "#1  Ok   1FFF ");
        EXPECT_EQ(b.text(16, 65, 14), k.model == Model::Four ? "#2  Ok   1FFF " : std::string(14, ' '));
    }
}

TEST(Verify, AllSocketsFailingEndsThePass) {
    CheckBench b;
    for (PlainChip& chip : b.chips) chip.cells[0x1C00] ^= 0xFF;
    b.run_to_prompt(verify_operation, "Y");
    EXPECT_EQ(b.results(65), OpsBench::all_sockets(false, 0x1C00));
    // Every socket fails at the first address, so each is read once and the pass ends there.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.reads_of_socket(i), 1u);
    EXPECT_EQ(b.text(13, 41, 10), "Some error");
}

TEST(Verify, SocketsBeyondTheWorkingCountAreNeitherReadNorCleared) {
    CheckBench b;
    b.p().sockets.working_count = 2;
    // These preset results must survive the run, because sockets past the working count are
    // skipped.
    b.p().results[2] = {1, 0x4242};
    b.p().results[3] = {0, 0x0101};
    b.run_to_prompt(verify_operation, "Y");
    EXPECT_EQ(b.text(13, 41, 6), "All ok");
    EXPECT_EQ(b.reads_of_socket(2) + b.reads_of_socket(3), 0u);
    EXPECT_EQ(b.p().results[2].failed, 1);
    EXPECT_EQ(b.p().results[2].last_address, 0x4242u);
    EXPECT_EQ(b.p().results[3].last_address, 0x0101u);
    // Row 17 holds socket 3's line and stays blank.
    EXPECT_EQ(b.text(17, 65, 14), std::string(14, ' '));
}

TEST(Verify, ZoneEndingBelowItsStartChecksNothing) {
    CheckBench b;
    b.p().results[0] = {1, 0x0ABC};
    // The end lies below the start, so nothing is read. The preset 0ABC result stays and the
    // outcome still reads "All ok".
    b.set_zone(0x0200, 0x01FF, 0x1C00);
    b.run_to_prompt(verify_operation, "Y");
    EXPECT_EQ(b.text(13, 41, 6), "All ok");
    EXPECT_EQ(b.text(15, 65, 13), "#1  Ok   0ABC");
    EXPECT_EQ(b.reads_of_socket(0), 0u);
}

TEST(BlankCheck, FreshChipsPassAndWrittenOnesShowTheirFirstWrittenAddress) {
    OpsBench b;
    std::vector<PlainChip> chips(4);
    chips[2].cells[0x1040] = 0x7F;
    chips[3].cells[0x1FFE] = 0x00;
    b.plug_all(chips);
    // The zone maps to device addresses 0x1000 to 0x103F. That range stops just short of the
    // written cells 0x1040 and 0x1FFE.
    b.set_zone(0x1040, 0x107F, 0x1000);  // the blank check looks at the zone's device addresses
    b.run_to_prompt(blank_check_operation, "Y");
    EXPECT_EQ(b.text(10, 45, 21), "   BLANK CHECK EPROM:");
    EXPECT_EQ(b.text(13, 41, 11), "All ok     ");
    EXPECT_EQ(b.bells(), 1);

    // Device addresses 0x1000 to 0x1FFF now include both written cells.
    b.set_zone(0x0000, 0x0FFF, 0x1000);
    b.run_to_prompt(blank_check_operation, "Y");
    EXPECT_EQ(b.text(12, 41, 21), "Blank checking now...");
    EXPECT_EQ(b.text(13, 41, 11), "Some error ");
    EXPECT_EQ(b.text(14, 50, 5), "BLANK");
    EXPECT_EQ(b.results(50), (std::vector<std::string>{"#1  Ok   1FFF", "#2  Ok   1FFF",
                                                        "#3 Error 1040", "#4 Error 1FFE"}));
    // Bells add up across both runs: one for the clean run and three for the failing one.
    EXPECT_EQ(b.bells(), 1 + 3);
    EXPECT_TRUE(b.at_rest());
}

TEST(DeviceOperation, VccIsOnOnlyForTheRunAndSettlesFirst) {
    CheckBench b;
    b.set_zone(0x0100, 0x010F, 0x1C00);
    b.run_to_prompt(verify_operation, "Y");
    // Vcc on and nothing for 200 ms; Vcc off after the last read, then the card at rest.
    const auto& trace = b.card.trace();
    // vcc_on starts at trace.size(), so the assertion below fails if Vcc is never switched on.
    std::size_t vcc_on = trace.size(), vcc_off = 0, last_read = 0;
    // Both supplies are assumed off at first, so the first write that clears PA_VCC_OFF marks Vcc
    // on.
    std::uint8_t port_a = PA_VCC_OFF | PA_VPP_OFF;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        const sim::PortAccess& a = trace[i];
        if (a.port == 0x2A0 && a.access == sim::Access::Write) {
            if ((port_a & PA_VCC_OFF) && !(a.value & PA_VCC_OFF)) vcc_on = i;
            if (!(port_a & PA_VCC_OFF) && (a.value & PA_VCC_OFF)) vcc_off = i;
            port_a = a.value;
        }
        // Reads of 0x2A1 are counted as data reads, so Vcc-off must come after the last of them.
        if (a.port == 0x2A1 && a.access == sim::Access::Read) last_read = i;
    }
    ASSERT_LT(vcc_on + 1, trace.size());
    // The access right after Vcc-on comes at least 200 ms later.
    EXPECT_GE(trace[vcc_on + 1].time_ns - trace[vcc_on].time_ns, 200'000'000u);
    EXPECT_GT(vcc_off, last_read);
    EXPECT_TRUE(b.at_rest());
    EXPECT_TRUE(b.card.hazards().empty()) << b.card.hazard_report();
}
