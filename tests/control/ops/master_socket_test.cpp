/*
 * Tests the master-socket operations (read, display and compare) and the cut at the device's end.
 * The master bench fills each socket's chip with bytes that differ from socket to socket, so a
 * result shows which socket was read. Each test runs the operation with typed keys up to its final
 * prompt. It then checks the buffer, the text on the simulated screen, the bell count, the card's
 * trace and that the card is back at rest.
 */
#include "control/ops/master_socket.h"

#include <gtest/gtest.h>

#include "control/ops/blank_verify.h"
#include "control/screen/operation_keys.h"
#include "tests/control/ops/ops_bench.h"

using namespace control;
using ops_test::OpsBench;
using ops_test::PlainChip;

namespace {

// Chips whose cells hold their address pattern plus the socket number, so each socket's bytes
// are its own; the buffer is random.
struct MasterBench : OpsBench {
    // The buffer comes from seed 5, and every chip gets its pattern before it is plugged in.
    explicit MasterBench(Model model = Model::Four) : OpsBench(model) {
        fill_buffer(5);
        for (int s = 0; s < 4; ++s)
            for (std::size_t a = 0; a < chips[s].cells.size(); ++a)
                chips[s].cells[a] = static_cast<std::uint8_t>(a * 7 + s);
        plug_all(chips);
    }
    std::vector<PlainChip> chips{4};
};

}  // namespace

TEST(Read, MasterSocketIntoTheZoneOnly) {
    MasterBench b;
    // Socket index 2 is the master, so the expected bytes come from chips[2].
    b.p().sockets.master = 2;
    // Device addresses 0x0000 to 0x00FF fill buffer 0x0100 to 0x01FF.
    b.set_zone(0x0100, 0x01FF, 0x0000);
    const Buffer before = b.p().buffer;
    b.run_to_prompt(read_operation, "Y");
    for (std::uint32_t a = 0; a < 0x10000; ++a) {
        const bool in_zone = a >= 0x100 && a <= 0x1FF;
        // Inside the zone, buffer address a holds the chip's cell a - 0x100 because the device
        // start is 0; outside it, the buffer must be unchanged.
        ASSERT_EQ(b.p().buffer[a], in_zone ? b.chips[2].cells[a - 0x100] : before[a]) << a;
    }
    std::uint16_t sum = 0;
    // The sum wraps at 16 bits, as the displayed checksum does.
    for (std::uint32_t a = 0; a < 0x100; ++a) sum = static_cast<std::uint16_t>(sum + b.chips[2].cells[a]);
    char checksum[5];
    // Four upper-case hex digits, and a fifth char for the terminator.
    std::snprintf(checksum, sizeof checksum, "%04X", sum);
    EXPECT_EQ(b.text(10, 45, 25), "   READ  to TARGET ZONE  ");
    EXPECT_EQ(b.text(12, 41, 14), "Reading now...");
    EXPECT_EQ(b.text(13, 41, 3), "Ok ");
    EXPECT_EQ(b.text(14, 41, 27), std::string("Calculating checksum...") + checksum);
    EXPECT_EQ(b.text(8, 41, 16), std::string(" check sum: ") + checksum);  // the zone panel
    EXPECT_EQ(b.bells(), 1);
    EXPECT_TRUE(b.at_rest());
}

TEST(Read, ChipEnableHeldForThePassOrAroundEachByte) {
    // 87C parts latch the address on CE: the read takes CE around each byte.
    struct Case {
        Prefix family;
        std::uint16_t row;
        unsigned ce_on_writes;
    };
    // Only family 1 raises CE once for each of the 16 bytes in the zone; families 0 and 2 raise it
    // once for the whole pass.
    for (const Case& k : {Case{0, 6, 1}, Case{1, 0, 16}, Case{2, 2, 1}}) {
        MasterBench b;
        // Family 2 is given the NSCMOS algorithm and the others INTL.
        b.select(k.family, k.row, k.family == 2 ? ALGO_NSCMOS : ALGO_INTL);
        b.set_zone(0x0000, 0x000F, 0x0000);
        // Clearing the trace leaves only the read's port writes to count.
        b.card.clear_trace();
        b.run_to_prompt(read_operation, "Y");
        EXPECT_EQ(b.rising(PA_CE), k.ce_on_writes) << k.family;
        // With the default master, socket 1's first 16 cells must land at the buffer's start.
        EXPECT_TRUE(std::equal(b.chips[0].cells.begin(), b.chips[0].cells.begin() + 16, b.p().buffer.begin()));
    }
}

TEST(Display, LinesOfSixteenAtTheBufferAddresses) {
    MasterBench b;
    b.chips[0].cells[0x0100] = 0x20;
    b.chips[0].cells[0x0101] = 0x7F;
    b.chips[0].cells[0x0102] = 0x41;
    b.chips[0].cells[0x0103] = 0x1F;
    b.set_zone(0x0105, 0x0112, 0x0000);  // the device start plays no part
    b.run_to_prompt(display_operation, "");  // stops at its last key
    EXPECT_EQ(b.text(0, 0, 33), "Displaying the contents of MASTER");
    EXPECT_EQ(b.text(1, 0, 35), "Press <ESC> to terminate displaying");
    // Address, two spaces, then each byte as two hex digits and a space.
    std::string line = "0100  20 7F 41 1F ";
    for (int k = 4; k < 16; ++k) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", b.chips[0].cells[0x100 + k]);
        line += hex;
        // After the eighth byte, "--" separates the two halves of the line.
        if (k == 7) line += "--";
    }
    // 0x20 prints as a space, 0x7F and 0x1F as dots, and 0x41 as 'A'.
    std::string chars = " .A.";
    for (int k = 4; k < 16; ++k) {
        const std::uint8_t c = b.chips[0].cells[0x100 + k];
        chars += c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '.';
    }
    // 6 + 16 * 3 + 2 + 16 = 72 chars: address, bytes, separator and characters.
    EXPECT_EQ(b.text(3, 0, 72), line + chars);
    EXPECT_EQ(b.text(4, 0, 6), "0110  ");
    // Two listing lines at rows 3 and 4 put the closing prompt on row 5.
    EXPECT_EQ(b.text(5, 0, 25), "Press any key to continue");
    EXPECT_TRUE(b.at_rest());
}

TEST(Display, LineCountsOfUnusualZonesAndEscape) {
    struct Case {
        std::uint32_t start, end;
        std::string keys;
        int lines;
    };
    const Case cases[] = {
        {0x0120, 0x0115, "", 1},        // an end less than 16 below the first line: one line
        {0x0120, 0x010F, "", 0},        // further below: none
        {0x0000, 0x1FFF, "\x1b", 1},    // escape after the first line
    };
    for (const Case& k : cases) {
        MasterBench b;
        b.set_zone(k.start, k.end, 0);
        b.run_to_prompt(display_operation, k.keys);
        // The closing prompt sits just under the last listed line.
        EXPECT_EQ(b.text(3 + k.lines, 0, 25), "Press any key to continue");
        int lines = 0;
        for (int row = 3; row < 25; ++row)
            if (b.text(row, 4, 2) == "  " && b.text(row, 30, 2) == "--") ++lines;
        EXPECT_EQ(lines, k.lines) << k.start << "-" << k.end;
    }
}

TEST(Compare, IdenticalDeviceSaysOkInTheWindow) {
    MasterBench b;
    b.set_zone(0x0000, 0x00FF, 0x0000);
    // The buffer's zone is made equal to the master chip, so the compare finds no difference.
    std::copy(b.chips[0].cells.begin(), b.chips[0].cells.begin() + 0x100, b.p().buffer.begin());
    // The full run answers the closing prompt too and rings once; the second run stops at that
    // prompt so the window can be read.
    b.run(compare_operation, "Y\r");
    EXPECT_EQ(b.bells(), 1);
    b.run_to_prompt(compare_operation, "Y");
    EXPECT_EQ(b.text(10, 45, 29), "   COMPARE with TARGET ZONE  ");
    EXPECT_EQ(b.text(12, 41, 16), "Comparing now...");
    EXPECT_EQ(b.text(13, 41, 3), "Ok ");
    // With no difference the screen's top row stays blank, so no listing was drawn.
    EXPECT_EQ(b.row(0), std::string(80, ' '));  // no listing
}

TEST(Compare, DifferencesAreListedFullScreen) {
    MasterBench b;
    // Socket index 1 is the master for this compare.
    b.p().sockets.master = 1;
    b.set_zone(0x0100, 0x01FF, 0x0000);
    std::copy(b.chips[1].cells.begin(), b.chips[1].cells.begin() + 0x100, b.p().buffer.begin() + 0x100);
    b.chips[1].cells[0x0023] = 0xA5;
    // Chip cell 0x23 and buffer 0x123 are the one pair that differs.
    b.p().buffer[0x0123] = 0x5A;
    b.run_to_prompt(compare_operation, "Y");
    EXPECT_EQ(b.bells(), 3);
    EXPECT_EQ(b.text(0, 0, 28), "Error at following address :");
    EXPECT_EQ(b.text(1, 0, 32), "Press <ESC> to terminate display");
    EXPECT_EQ(b.text(3, 0, 27), "EPROM DATA ---- TARGET ZONE");
    // Each line gives the device address and byte, then the buffer address and byte.
    EXPECT_EQ(b.text(5, 0, 21), "0023:A5 ---- 0123:5A ");
    // Row 6 is blank, so exactly one difference was listed.
    EXPECT_EQ(b.text(6, 0, 1), " ");
    EXPECT_EQ(b.text(8, 0, 34), "Press any key to back to main menu");
    EXPECT_TRUE(b.at_rest());
}

TEST(Compare, SixtyFiveThousandDifferencesAreNotOk) {
    // A 16-bit count of the differences would come back to 0 here and say "Ok".
    MasterBench b;
    // Only socket 1 works, and it holds a blank 64 KB chip.
    b.p().sockets.working_count = 1;
    b.select(0, 11, ALGO_INTL);  // x512, 64 KB
    PlainChip blank(0x10000);
    b.card.plug(0, blank);
    // Against a zeroed buffer, every one of the 65536 bytes differs (FF against 00).
    std::fill(b.p().buffer.begin(), b.p().buffer.end(), 0x00);
    b.run_to_prompt(compare_operation, "Y");
    // The listing reaches the last address, FFFF, on row 20, so the compare did not say Ok.
    EXPECT_EQ(b.text(20, 0, 20), "FFFF:FF ---- FFFF:00") << b.screen.dump();
    EXPECT_EQ(b.text(23, 0, 34), "Press any key to back to main menu");
}

TEST(ZonePastTheDevice, ChecksReadsAndListingsStopThereAndSaySo) {
    // x64A (8 KB); the chips hold the zone's first half at the device's end.
    struct Case {
        const char* name;
        void (*operation)(Programmer&);
        int row, column;
        std::string shown;
    };
    const Case cases[] = {
        {"blank check", blank_check_operation, 13, 41, "Some error     Zone cut at 1FFF"},
        {"verify", verify_operation, 13, 41, "All ok         Zone cut at 1FFF"},
        {"read", read_operation, 13, 41, "Ok             Zone cut at 1FFF"},
        {"compare", compare_operation, 13, 41, "Ok             Zone cut at 1FFF"},
    };
    for (const Case& k : cases) {
        OpsBench b;
        b.fill_buffer(3);
        std::vector<PlainChip> chips(4);
        // Each chip's last 256 bytes (0x1F00 to 0x1FFF) hold the buffer's first 256, which are the
        // zone's first half.
        for (PlainChip& chip : chips) std::copy_n(b.p().buffer.begin(), 0x100, chip.cells.begin() + 0x1F00);
        b.plug_all(chips);
        // The zone's device end is 0x1F00 + 0x1FF = 0x20FF, past the 8 KB device's last address,
        // 0x1FFF.
        b.set_zone(0x0000, 0x01FF, 0x1F00);
        const Buffer before = b.p().buffer;
        // Blank check fails because the chips hold data; verify, read and compare match the half
        // that is on the device.
        b.run_to_prompt(k.operation, "Y");
        EXPECT_EQ(b.text(k.row, k.column, 31), k.shown) << k.name;
        EXPECT_EQ(b.p().buffer, before) << k.name;  // a read stores nothing past the device
        EXPECT_LE(b.card.address(), 0x2000) << k.name;  // the counter went no further
    }
    OpsBench b;
    b.set_zone(0x1FE0, 0x203F, 0x0000);
    b.run_to_prompt(display_operation, "");
    EXPECT_EQ(b.text(3, 0, 4), "1FE0");
    EXPECT_EQ(b.text(4, 0, 4), "1FF0");
    EXPECT_EQ(b.text(5, 0, 16), "Zone cut at 1FFF");
    EXPECT_EQ(b.text(6, 0, 25), "Press any key to continue");
}
