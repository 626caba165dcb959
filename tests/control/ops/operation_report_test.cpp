// What the operations tell a front end, in order: each pass announced, each of its bytes
// reached once, then its results, whichever front end listens.

#include "control/ops/operation_report.h"

#include <gtest/gtest.h>

#include <map>

#include "control/ops/blank_verify.h"
#include "control/ops/master_socket.h"
#include "control/ops/programming.h"
#include "tests/control/ops/ops_bench.h"
#include "tests/support/chips.h"

using namespace control;
using ops_test::OpsBench;

namespace {

// Writes down every report as a word, and the bytes each pass reached.
class RecordingReport : public OperationReport {
  public:
    // Each pass restarts the expected byte index at 0 and records its device start, so the address
    // of each byte can be checked.
    void phase_started(Phase phase, const ZoneSpan& span) override {
        events.push_back(name(phase));
        expected_next = 0;
        address = span.device_start;
    }
    void byte_reached(std::uint32_t index, std::uint32_t device_address) override {
        // Indices must come one at a time from 0 with none skipped or repeated.
        EXPECT_EQ(index, expected_next) << "bytes reached out of order";
        EXPECT_EQ(device_address, address + index);
        ++expected_next;
        // The count goes to the latest event, which is the phase's name while its bytes are being
        // reached.
        ++reached[events.back()];
    }
    void socket_results(Phase phase, const SocketResults&, unsigned working) override {
        events.push_back(std::string(name(phase)) + " results " + std::to_string(working));
    }
    void outcome(Phase phase, bool success, const ZoneSpan&) override {
        events.push_back(std::string(name(phase)) + (success ? " ok" : " failed"));
    }
    void all_not_blank(const ZoneSpan&) override { events.push_back("all not blank"); }
    void read_done(const TargetZone& zone, const ZoneSpan&) override {
        events.push_back("read done " + std::to_string(zone.checksum));
    }
    bool difference(std::uint32_t earlier, std::uint32_t device_address, std::uint8_t,
                    std::uint32_t, std::uint8_t) override {
        events.push_back("difference " + std::to_string(earlier) + " at " +
                         std::to_string(device_address));
        // Returning true lets the compare go on: it goes on after the first difference (earlier 0)
        // and stops at the second.
        return earlier == 0;  // stops after the second
    }
    void compare_done(std::uint32_t differences, const ZoneSpan&) override {
        events.push_back("compare done " + std::to_string(differences));
    }

    static const char* name(Phase phase) {
        switch (phase) {
            case Phase::blank_check:
                return "blank check";
            case Phase::program:
                return "program";
            case Phase::verify:
                return "verify";
            case Phase::read:
                return "read";
            case Phase::compare:
                return "compare";
        }
        // Reached only for a Phase value outside the listed cases.
        return "";
    }

    std::vector<std::string> events;
    std::map<std::string, std::uint32_t> reached;
    std::uint32_t expected_next = 0;
    std::uint32_t address = 0;
};

struct ReportBench : OpsBench {
    ReportBench() {
        rack.plug_all("2764A");
        fill_buffer(5);
        // With set_zone called after this, the zone's checksum includes the 0x00.
        programmer.buffer[0] = 0x00;  // a programmed chip is not blank at the first byte
        // The 64 buffer bytes 0x00 to 0x3F map to device 0x0100 to 0x013F.
        set_zone(0x0000, 0x003F, 0x0100);
    }
    test_support::ChipRack rack{card};
};

using Events = std::vector<std::string>;

}  // namespace

TEST(OperationReport, EachOperationReportsItsPassesInOrder) {
    {
        ReportBench b;
        RecordingReport r;
        // A successful run returns 0. Blank check, program and verify each reach 0x40 bytes, and
        // verify's results come after its outcome.
        EXPECT_EQ(run_program(b.p(), r, true), 0);
        EXPECT_EQ(r.events, (Events{"blank check", "blank check results 4", "program", "verify",
                                    "verify ok", "verify results 4"}));
        EXPECT_EQ(r.reached, (std::map<std::string, std::uint32_t>{
                                 {"blank check", 0x40}, {"program", 0x40}, {"verify", 0x40}}));
        EXPECT_TRUE(b.at_rest());

        RecordingReport again;  // every socket now holds the zone: none is blank
        // The blank check stops at byte 0 on every socket, so only one byte is reached and nothing
        // is programmed.
        EXPECT_EQ(run_program(b.p(), again, true), 1);
        EXPECT_EQ(again.events, (Events{"blank check", "blank check results 4", "all not blank"}));
        EXPECT_EQ(again.reached["blank check"], 1u);  // all four differ at the first byte
        EXPECT_TRUE(b.at_rest());

        RecordingReport blank;
        // A lone blank check reports its outcome before its socket results.
        EXPECT_EQ(run_blank_check(b.p(), blank), 1);
        EXPECT_EQ(blank.events,
                  (Events{"blank check", "blank check failed", "blank check results 4"}));
    }
    {
        ReportBench b;
        // 0x140 zero bytes cover device 0x0100 to 0x013F, so the read brings zeros and a checksum
        // of 0.
        b.rack.chip(0).load(std::vector<std::uint8_t>(0x140, 0x00));
        RecordingReport read;
        run_read(b.p(), read);
        EXPECT_EQ(read.events, (Events{"read", "read done 0"}));
        EXPECT_EQ(read.reached["read"], 0x40u);

        b.p().buffer[0x10] = 1;
        b.p().buffer[0x20] = 2;
        // These differences sit at device 0x110 (272), 0x120 (288) and 0x130; the report stops the
        // compare before the third.
        b.p().buffer[0x30] = 3;
        RecordingReport compare;
        EXPECT_EQ(run_compare(b.p(), compare), 2u);  // the report stopped it at the second
        EXPECT_EQ(compare.events, (Events{"compare", "difference 0 at 272", "difference 1 at 288",
                                          "compare done 2"}));
        EXPECT_TRUE(b.at_rest());
    }
}
