/*
 * Checks VcdWriter by writing a trace and reading it back through VcdFile. Signals are declared
 * inside scopes, values set before begin() become the time-zero values, and after begin() each
 * at() moves the clock while set(), set_real() or trigger() record changes at it. close() marks
 * the end time. Times in the file count from begin()'s start, and names come back prefixed with
 * their scope.
 */
#include "platform/vcd_writer.h"

#include <gtest/gtest.h>

#include "platform/trace_zone.h"
#include "tests/support/temp_dir.h"
#include "tests/support/vcd_reader.h"

using platform::VcdWriter;
using test_support::VcdChange;
using test_support::VcdFile;

namespace {

std::vector<VcdChange> changes(const VcdFile& file, const std::string& name) {
    return file.changes(name);
}

// The writer and the handles of its declared signals; no test here sets `never`, so it shows only
// its unknown time-zero value.
struct Declared {
    std::unique_ptr<VcdWriter> vcd;
    VcdWriter::Signal bit = 0, bus = 0, volts = 0, hazard = 0, never = 0;
};

// Declares a one-bit wire, an 8-bit bus, a real and an event in scope socket1 and a 16-bit wire in
// scope card, so each test that uses it sees the same five names.
Declared declare(const std::string& path) {
    std::string error;
    Declared d;
    d.vcd = VcdWriter::create(path, error);
    EXPECT_TRUE(d.vcd) << error;
    d.vcd->scope("socket1");
    d.bit = d.vcd->wire("CE_n");
    d.bus = d.vcd->wire("D", 8);
    d.volts = d.vcd->real("pin1_V");
    d.hazard = d.vcd->event("over_voltage");
    d.vcd->end_scope();
    d.vcd->scope("card");
    d.never = d.vcd->wire("counter", 16);
    d.vcd->end_scope();
    return d;
}

}  // namespace

TEST(VcdWriter, WritesOnlyChangesUnderTimesCountedFromTheStart) {
    test_support::TempDir dir;
    Declared d = declare("t.vcd");
    VcdWriter& vcd = *d.vcd;
    vcd.set(d.bit, 1);
    // The third argument marks undriven bits: mask 0xFF gives "zzzzzzzz" at time 0, and later
    // value 0x05 with mask 0xF0 gives "zzzz0101".
    vcd.set(d.bus, 0, 0xFF);  // nobody drives the bus
    vcd.set_real(d.volts, 5.0);
    // The start time: at(1'000'500) is written as 500 and close(1'010'000) as end time 10'000.
    vcd.begin(1'000'000, "test");

    vcd.at(1'000'500);
    vcd.set(d.bit, 1);  // unchanged: not written
    vcd.set(d.bus, 0x05, 0xF0);
    vcd.at(1'002'000);
    vcd.set(d.bit, 0);
    vcd.set_real(d.volts, 12.5);
    vcd.trigger(d.hazard);
    // An earlier time does not move the clock back, so this change is also written at 2000, after
    // the 0 already written there.
    vcd.at(1'001'000);  // earlier: the time stays
    vcd.set(d.bit, 1);
    ASSERT_TRUE(vcd.close(1'010'000));

    const VcdFile file = VcdFile::read("t.vcd");
    EXPECT_EQ(file.timescale, "1ns");
    EXPECT_EQ(file.names(), (std::vector<std::string>{"card.counter", "socket1.CE_n", "socket1.D",
                                                      "socket1.over_voltage", "socket1.pin1_V"}));
    EXPECT_EQ(changes(file, "socket1.CE_n"),
              (std::vector<VcdChange>{{0, "1"}, {2000, "0"}, {2000, "1"}}));
    EXPECT_EQ(changes(file, "socket1.D"),
              (std::vector<VcdChange>{{0, "zzzzzzzz"}, {500, "zzzz0101"}}));
    EXPECT_EQ(changes(file, "socket1.pin1_V"), (std::vector<VcdChange>{{0, "5"}, {2000, "12.5"}}));
    EXPECT_EQ(changes(file, "socket1.over_voltage"), (std::vector<VcdChange>{{2000, "1"}}));
    // The 16-bit wire that is never set shows one x per bit.
    EXPECT_EQ(changes(file, "card.counter"), (std::vector<VcdChange>{{0, std::string(16, 'x')}}));
    EXPECT_EQ(file.end_time(), 10'000u);  // the close marks the end
}

// While paused nothing is written and triggers are dropped; at resume() a signal is written only
// if it differs from what the file last shows. Here the bus is back at 0x10 and the bit is set to
// 1 again at 300, so nothing is written then and the times are 0, 400 and the close at 500.
TEST(VcdWriter, PausedChangesAreCaughtUpOnceWhenResumed) {
    test_support::TempDir dir;
    Declared d = declare("t.vcd");
    VcdWriter& vcd = *d.vcd;
    vcd.set(d.bit, 1);
    vcd.set(d.bus, 0x10);
    vcd.begin(0, "test");
    vcd.pause();
    vcd.at(100);
    vcd.set(d.bit, 0);
    vcd.set(d.bus, 0x11);
    vcd.trigger(d.hazard);  // lost with the pause
    vcd.at(200);
    vcd.set(d.bus, 0x10);  // back where the file shows it: nothing to catch up
    vcd.at(300);
    vcd.resume();
    vcd.set(d.bit, 1);  // set again at the moment of resuming: written once, as it is now
    vcd.at(400);
    vcd.set(d.bit, 0);
    ASSERT_TRUE(vcd.close(500));

    const VcdFile file = VcdFile::read("t.vcd");
    EXPECT_EQ(changes(file, "socket1.CE_n"), (std::vector<VcdChange>{{0, "1"}, {400, "0"}}));
    EXPECT_EQ(changes(file, "socket1.D"), (std::vector<VcdChange>{{0, "00010000"}}));
    EXPECT_TRUE(changes(file, "socket1.over_voltage").empty());
    EXPECT_EQ(file.times(), (std::vector<std::uint64_t>{0, 400, 500}));
}

// The bit still differs from the file when resume() is called, so its 0 is written once, at 300,
// not at 100 when it was set.
TEST(VcdWriter, CaughtUpAtTheMomentOfResuming) {
    test_support::TempDir dir;
    Declared d = declare("t.vcd");
    VcdWriter& vcd = *d.vcd;
    vcd.set(d.bit, 1);
    vcd.begin(0, "test");
    vcd.pause();
    vcd.at(100);
    vcd.set(d.bit, 0);
    vcd.at(300);
    vcd.resume();
    vcd.at(400);
    ASSERT_TRUE(vcd.close(400));
    EXPECT_EQ(changes(VcdFile::read("t.vcd"), "socket1.CE_n"),
              (std::vector<VcdChange>{{0, "1"}, {300, "0"}}));
}

TEST(VcdWriter, FileThatCannotBeWrittenIsReported) {
    std::string error;
    EXPECT_FALSE(VcdWriter::create("/nonexistent-dir/run.vcd", error));
    EXPECT_EQ(error, "cannot write the signal trace /nonexistent-dir/run.vcd: No such file or directory");

    // A full disk: the writer keeps going without writing, and says why at the end.
    auto vcd = VcdWriter::create("/dev/full", error);
    ASSERT_TRUE(vcd) << error;
    VcdWriter::Signal bit = vcd->wire("bit");
    vcd->begin(0, "test");
    // flush() already reports the failed write; later changes are still accepted, and close() and
    // error() report the cause at the end.
    EXPECT_FALSE(vcd->flush());
    for (int i = 1; i < 100000; ++i) {
        vcd->at(i);
        vcd->set(bit, i & 1);
    }
    EXPECT_FALSE(vcd->close(100000));
    EXPECT_EQ(vcd->error(), "No space left on device");
}

// A zone is "first-last" in hex digits of either case, with an optional 0x or 0X on each end, both
// ends within 0-FFFF, first not above last and no blanks; a refusal quotes the text as "not
// '<text>'".
TEST(TraceZone, ParsedFromStartDashEndInHexadecimal) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t first, last;
    };
    const Case cases[] = {
        {"0100-01FF", true, 0x100, 0x1FF}, {"0-0", true, 0, 0},        {"1ff-1ff", true, 0x1FF, 0x1FF},
        {"0x10-0X20", true, 0x10, 0x20},   {"0-FFFF", true, 0, 0xFFFF}, {"200-100", false, 0, 0},
        {"0-10000", false, 0, 0},          {"100", false, 0, 0},        {"-100", false, 0, 0},
        {"100-", false, 0, 0},             {"10G-20", false, 0, 0},     {"1 - 2", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        auto zone = platform::parse_trace_zone(c.text, error);
        EXPECT_EQ(zone.has_value(), c.ok) << c.text;
        if (zone) {
            EXPECT_EQ(zone->first, c.first) << c.text;
            EXPECT_EQ(zone->last, c.last) << c.text;
        } else {
            EXPECT_NE(error.find(std::string("not '") + c.text + "'"), std::string::npos) << error;
        }
    }
}
