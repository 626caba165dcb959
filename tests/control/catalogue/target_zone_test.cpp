#include <gtest/gtest.h>

#include "control/catalogue/derived_parameters.h"
#include "control/catalogue/panels.h"
#include "control/catalogue/target_zone_dialog.h"
#include "tests/support/bench.h"

using namespace control;
using platform::key::kEnter;
using platform::key::kEscape;
using test_support::Bench;

TEST(ZoneChecksum, SumsTheZoneModulo65536) {
    struct Case {
        std::uint32_t start, end;
        std::uint16_t expected;
    };
    // The buffer holds 0xFF from 0x100 on, zero below.
    const Case cases[] = {
        {0x100, 0x100, 0x00FF},        // one byte
        {0x100, 0x200, 0xFFFF},        // 257 bytes
        {0x100, 0x201, 0x00FE},        // 258 bytes wrap
        {0x0F0, 0x100, 0x00FF},        // zero bytes add nothing
        {0x201, 0x200, 0x0000},        // end below start: empty
        {0xFFFF, 0xFFFF, 0x00FF},      // the last buffer byte
        {0xFFFF, 0xFFFFFFFF, 0x00FF},  // an end past the buffer stops at its last byte
    };
    for (const Case& c : cases) {
        Bench b;
        std::fill(b.programmer.buffer.begin() + 0x100, b.programmer.buffer.end(), 0xFF);
        TargetZone z{c.start, c.end, 0, 0, 0x5555};
        compute_zone_checksum(z, b.programmer.buffer);
        EXPECT_EQ(z.checksum, c.expected) << std::hex << c.start << "-" << c.end;
    }
}

TEST(ZonePanel, ShowsTheWholeDeviceAfterReset) {
    Bench b;
    Programmer& p = b.programmer;
    p.settings.type_index[0] = 5;  // "x64", 8 KB
    derive_device_parameters(p.settings, p.zone, p.vpp_select);
    draw_zone_panel(p.console, p.zone);
    EXPECT_EQ(b.text(5, 40, 40), "\xC9\xCD\xCD\xCD TARGET ZONE -- VS -- EPROM ADR. \xCD\xCD\xBB");
    EXPECT_EQ(b.text(6, 40, 40), "\xBA start adr: 0000 -------- 0000        \xBA");
    EXPECT_EQ(b.text(7, 40, 40), "\xBA end   adr: 1FFF -------- 1FFF        \xBA");
    EXPECT_EQ(b.text(8, 40, 40), "\xBA check sum: 0000" + std::string(22, ' ') + "\xBA");
    EXPECT_EQ(b.text(9, 40, 2), "\xC8\xCD");
}

namespace {

struct ZoneDialog : ::testing::Test {
    Bench b;
    Programmer& p = b.programmer;

    // Family 0 "x64" (8 KB), zone reset, every buffer byte 1.
    void SetUp() override {
        p.settings.type_index[0] = 5;
        derive_device_parameters(p.settings, p.zone, p.vpp_select);
        p.buffer.fill(1);
    }
    void type(std::string_view text) {
        for (char ch : text) b.keys.press(ch == '\r' ? kEnter : ch == '\x1b' ? kEscape : ch);
    }
    void run() {
        assign_target_zone(p);
        EXPECT_EQ(b.keys.pending(), 0u);
        for (int row = 10; row <= 23; ++row)
            EXPECT_EQ(b.text(row, 40, 40), std::string(40, ' ')) << "row " << row;
    }
    void expect_zone(std::uint32_t bs, std::uint32_t be, std::uint32_t ds, std::uint32_t de,
                     std::uint16_t sum) {
        EXPECT_EQ(p.zone.buffer_start, bs);
        EXPECT_EQ(p.zone.buffer_end, be);
        EXPECT_EQ(p.zone.device_start, ds);
        EXPECT_EQ(p.zone.device_end, de);
        EXPECT_EQ(p.zone.checksum, sum);
    }
};

}  // namespace

TEST_F(ZoneDialog, AssignsAndShowsTheZone) {
    type("100\r1ff\r0\r");
    b.keys.press(kEnter);
    run();
    expect_zone(0x100, 0x1FF, 0, 0xFF, 0x100);
    EXPECT_EQ(b.text(6, 41, 30), " start adr: 0100 -------- 0000");
    EXPECT_EQ(b.text(7, 41, 30), " end   adr: 01FF -------- 00FF");
    EXPECT_EQ(b.text(8, 41, 16), " check sum: 0100");
}

TEST_F(ZoneDialog, ShowsItsQuestionsAndContinuePrompt) {
    type("10\r1F\r5\r");  // then the keys run out at the continue prompt
    EXPECT_THROW(assign_target_zone(p), platform::KeysExhausted);
    EXPECT_EQ(b.text(10, 40, 30), "\xDA\xC4\xC4\xC4\xC4  Assign TARGET ZONE : \xC4\xC4");
    EXPECT_EQ(b.text(11, 41, 34), "TARGET ZONE is an area in BUFFER. ");
    EXPECT_EQ(b.text(12, 41, 38), "Any operation on EPROM will reference ");
    EXPECT_EQ(b.text(13, 41, 14), "to this area. ");
    EXPECT_EQ(b.text(15, 41, 28), "TARGET ZONE start adr: 10   ");
    EXPECT_EQ(b.text(16, 41, 28), "TARGET ZONE end   adr: 1F   ");
    EXPECT_EQ(b.text(17, 41, 28), "EPROM       start adr: 5    ");
    EXPECT_EQ(b.text(18, 41, 9), " Wait... ");
    EXPECT_EQ(b.text(20, 41, 26), "Press any key to continue ");
    EXPECT_EQ(b.text(21, 41, 36), "Or press <CR> to back to main menu. ");
}

TEST_F(ZoneDialog, DeviceStartMustLieInsideTheDevice) {
    type("\r\r2000\r");  // 8 KB: refused, asked again
    type("1FFF\r\n");    // line feed closes like carriage return
    run();
    expect_zone(0, 0x1FFF, 0x1FFF, 0x3FFE, 0x2000);

    Bench wide;  // 16 KB "x128" takes it
    wide.programmer.settings.type_index[0] = 7;
    derive_device_parameters(wide.programmer.settings, wide.programmer.zone,
                             wide.programmer.vpp_select);
    wide.keys.type("0\r0\r2000\r\r");
    assign_target_zone(wide.programmer);
    EXPECT_EQ(wide.programmer.zone.device_start, 0x2000u);
}

TEST_F(ZoneDialog, NsCmosLimitIsTheShownTypesSize) {
    p.settings.prefix = 2;
    p.settings.type_index[2] = 0;  // "x16B", 2 KB
    type("\r\r800\r7FF\r\r");
    run();
    EXPECT_EQ(p.zone.device_start, 0x7FFu);
}

TEST_F(ZoneDialog, EmptyAnswersKeepTheZoneAndRenewItsEndAndSum) {
    p.zone = {0x10, 0x1F, 0x100, 0x9999, 0x4242};
    type("\r\r\r\r");
    run();
    expect_zone(0x10, 0x1F, 0x100, 0x10F, 0x10);
}

TEST_F(ZoneDialog, AnswersAreTakenUpToTheFirstNonDigit) {
    type("1G\rG\r\r\r");
    run();
    expect_zone(1, 0, 0, 0xFFFFFFFF, 0);  // end below start: an empty zone
}

TEST_F(ZoneDialog, AnyKeyButReturnAsksAgain) {
    type("100\r1FF\r0\r");
    b.keys.press(kEscape);  // escape too asks again
    type("\r200\r\r");
    b.keys.press_extended(platform::scan::kDown);  // not a key press of its own
    type("x");
    type("\x1b");  // leaves at the first question
    run();
    expect_zone(0x100, 0x200, 0, 0x100, 0x101);
}

TEST_F(ZoneDialog, EscapeAtTheFirstQuestionChangesNothing) {
    p.zone = {0x10, 0x1F, 0x100, 0x9999, 0x4242};
    draw_zone_panel(p.console, p.zone);
    type("\x1b");
    run();
    expect_zone(0x10, 0x1F, 0x100, 0x9999, 0x4242);
    EXPECT_EQ(b.text(7, 58, 13), "-------- 9999");
}

// Answers given before an escape stay in force; the zone's end and sum follow them, while the
// panel shows them only when it is next drawn.
TEST_F(ZoneDialog, EscapeLaterKeepsTheAnswersGiven) {
    struct Case {
        const char* keys;
        std::uint32_t bs, be, ds, de;
        std::uint16_t sum;
    };
    const Case cases[] = {
        {"100\r\x1b", 0x100, 0x1FFF, 0, 0x1EFF, 0x1F00},
        {"100\r1FF\r\x1b", 0x100, 0x1FF, 0, 0xFF, 0x100},
        {"\r\r2000\r\x1b", 0, 0x1FFF, 0, 0x1FFF, 0},  // a refused start is not taken
        {"\x1b", 0, 0x1FFF, 0, 0x1FFF, 0},            // nothing answered: nothing renewed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        p.zone.checksum = 0;
        draw_zone_panel(p.console, p.zone);
        type(c.keys);
        run();
        expect_zone(c.bs, c.be, c.ds, c.de, c.sum);
        EXPECT_EQ(b.text(6, 41, 16), " start adr: 0000");
    }
}
