// The simulated head's signal trace read back from its VCD file: the program pulses of each
// pulse kind with their widths, data and addresses, the order of the supplies around them, and
// a trace limited to a zone of addresses.

#include <gtest/gtest.h>

#include <optional>

#include "control/ops/programming.h"
#include "control/screen/operation_keys.h"
#include "control/timing/timing.h"
#include "platform/vcd_writer.h"
#include "sim/trace/pin_trace.h"
#include "tests/control/ops/ops_bench.h"
#include "tests/support/chips.h"
#include "tests/support/vcd_reader.h"

using namespace control;
using test_support::VcdFile;
using test_support::VcdStretch;

namespace {

constexpr std::uint32_t kDeviceStart = 0x0123;
constexpr std::uint8_t kBytes[] = {0x12, 0xA5, 0x00, 0x7E};
constexpr std::uint64_t kMs = 1'000'000;

struct TraceBench : ops_test::OpsBench {
    TraceBench(Prefix family, std::uint16_t row, std::uint16_t algorithm) {
        select(family, row, algorithm);
        for (int s = 0; s < 4; ++s) rack.plug(s, family, row);
        std::copy(std::begin(kBytes), std::end(kBytes), p().buffer.begin());
        set_zone(0, std::size(kBytes) - 1, kDeviceStart);
    }
    // Programs the zone with a trace running and reads the trace back.
    VcdFile program_traced(std::optional<platform::TraceZone> zone = std::nullopt) {
        std::string error;
        auto vcd = platform::VcdWriter::create("run.vcd", error);
        EXPECT_TRUE(vcd) << error;
        {
            sim::PinTrace trace(card, std::move(vcd), zone, clock.now_ns(), "test");
            run_to_prompt(program_operation, "Y");
            EXPECT_TRUE(trace.vcd().close(clock.now_ns())) << trace.vcd().error();
        }
        return VcdFile::read((dir.path() / "run.vcd").string());
    }
    test_support::ChipRack rack{card};
};

// The time a wait of `count` loop passes takes on the bench, with the port write that ends it.
// A pulse lasts its wait and the port write that ends it.
std::uint64_t pulse_ns(std::uint64_t length_ns) { return length_ns + sim::kBusCycleNs; }

// Stretches closer than `gap` joined into one.
std::vector<VcdStretch> joined(const std::vector<VcdStretch>& stretches, std::uint64_t gap) {
    std::vector<VcdStretch> out;
    for (const VcdStretch& s : stretches) {
        if (!out.empty() && s.start - out.back().end() < gap)
            out.back().width = s.end() - out.back().start;
        else
            out.push_back(s);
    }
    return out;
}

bool within(const VcdStretch& inner, const VcdStretch& outer) {
    return outer.start <= inner.start && inner.end() <= outer.end();
}

}  // namespace

// One type of each pulse kind, each with another algorithm: the pulses at socket 1's pins are
// the algorithm's (count and width), each carries its byte at its address under the Vpp and Vcc
// the device needs, and the supplies come up and go down in the algorithm's order.
TEST(SignalTrace, PulsesAndSuppliesOfEachPulseKindMatchTheAlgorithm) {
    struct Case {
        const char* name;
        Prefix family;
        std::uint16_t row, algorithm;
        const char* strobe;  // the pin that pulses, and its active level
        char active;
        const char* vpp_pin;
        double vpp;
        const char* vcc_pin;
        double vcc;
        unsigned pulses_per_byte;
    };
    const Case cases[] = {
        {"PGM: 27/27C x64A, INTL", 0, 6, ALGO_INTL, "PGM_n", '0', "pin1_V", 12.5, "pin28_V", 6.15, 4},
        {"CE: 27/27C x256, QUICK", 0, 9, ALGO_QUICK, "CE_n", '0', "pin1_V", 12.5, "pin28_V", 6.15, 2},
        {"CE with Vpp: NMC27C x512, NSCMOS", 2, 7, ALGO_NSCMOS, "CE_n", '0', "pin22_V", 13.0,
         "pin28_V", 6.15, 2},
        {"CE high, 2 KB: 27/27C x16, NORMAL", 0, 0, ALGO_NORMAL, "CE_n", '1', "pin23_V", 25.0,
         "pin26_V", 5.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceBench b(c.family, c.row, c.algorithm);
        const VcdFile file = b.program_traced();
        EXPECT_EQ(b.text(13, 41, 6), "All ok");
        const std::uint64_t wait = c.algorithm == ALGO_NORMAL  ? kDelay50msNs
                                   : c.algorithm == ALGO_INTL  ? kDelay1msNs
                                   : c.algorithm == ALGO_QUICK ? kDelay100usNs
                                                               : kDelay500usNs;
        const auto at_vpp = [&](std::uint64_t t) { return file.real_at(std::string("socket1.") + c.vpp_pin, t) >= c.vpp; };

        // Program pulses: the strobe at its active level while Vpp is on the device.
        std::vector<VcdStretch> pulses;
        for (const VcdStretch& s : file.stretches(std::string("socket1.") + c.strobe, c.active))
            if (at_vpp(s.start + s.width / 2)) pulses.push_back(s);
        ASSERT_EQ(pulses.size(), std::size(kBytes) * c.pulses_per_byte);
        for (std::size_t i = 0; i < pulses.size(); ++i) {
            const VcdStretch& pulse = pulses[i];
            const std::size_t byte = i / c.pulses_per_byte;
            const std::uint64_t middle = pulse.start + pulse.width / 2;
            EXPECT_EQ(pulse.width, pulse_ns(wait)) << "pulse " << i;
            EXPECT_EQ(file.number_at("socket1.A", middle), kDeviceStart + byte) << "pulse " << i;
            EXPECT_EQ(file.number_at("socket1.D", middle), kBytes[byte]) << "pulse " << i;
            // Vpp and Vcc stand for the whole pulse.
            EXPECT_TRUE(at_vpp(pulse.start) && at_vpp(pulse.end() - 1)) << "pulse " << i;
            EXPECT_DOUBLE_EQ(file.real_at(std::string("socket1.") + c.vcc_pin, pulse.start), c.vcc);
        }

        // Vpp reaches the device only under Vcc; Vcc is up 400 ms before the first pulse, and
        // stays at the programming level until 400 ms after the last Vpp. (Each switch of the
        // data bus direction drops the raised Vcc for the microseconds in which the 8255's mode
        // word has cleared port C: those dips are joined over.)
        const std::vector<VcdStretch> vpp = file.stretches_above(std::string("socket1.") + c.vpp_pin, c.vpp);
        ASSERT_FALSE(vpp.empty());
        const std::vector<VcdStretch> vcc =
            joined(file.stretches_above(std::string("socket1.") + c.vcc_pin, c.vcc), 10'000);
        ASSERT_EQ(vcc.size(), 1u);
        for (const VcdStretch& s : vpp) EXPECT_TRUE(within(s, vcc[0])) << s.start;
        EXPECT_GE(pulses.front().start, vcc[0].start + 400 * kMs);
        EXPECT_GE(vcc[0].end(), vpp.back().end() + 400 * kMs);
        EXPECT_LE(pulses.back().end(), vpp.back().end());
        for (int s = 0; s < 4; ++s)
            EXPECT_TRUE(std::equal(std::begin(kBytes), std::end(kBytes),
                                   b.rack.chip(s).contents().begin() + kDeviceStart));
    }
}

// A trace limited to device addresses 0124-0125 holds the changes of the full trace that fall
// while the counter stands in that range, and nothing else; in_zone marks its stretches.
TEST(SignalTrace, ZoneWritesOnlyTheChangesOfItsAddresses) {
    TraceBench full_bench(0, 6, ALGO_INTL);
    const VcdFile full = full_bench.program_traced();
    TraceBench zoned_bench(0, 6, ALGO_INTL);
    const VcdFile zoned = zoned_bench.program_traced(platform::TraceZone{0x0124, 0x0125});

    // Where the counter stood in the zone, by the full trace: once programming, once verifying.
    std::vector<VcdStretch> inside;
    const auto& counter = full.changes("card.counter");
    for (std::size_t i = 0; i + 1 < counter.size(); ++i) {
        const long long address = std::stoll(counter[i].value, nullptr, 2);
        if (address < 0x124 || address > 0x125) continue;
        const std::uint64_t end = counter[i + 1].time;
        if (!inside.empty() && inside.back().end() == counter[i].time)
            inside.back().width = end - inside.back().start;
        else
            inside.push_back({counter[i].time, end - counter[i].time});
    }
    ASSERT_EQ(inside.size(), 2u);
    const auto in_zone = [&](std::uint64_t t) {
        for (const VcdStretch& s : inside)
            if (t >= s.start && t <= s.end()) return true;
        return false;
    };

    for (std::uint64_t t : zoned.times())
        EXPECT_TRUE(t == 0 || t == zoned.end_time() || in_zone(t)) << "a change at " << t;
    std::size_t compared = 0;
    for (const std::string& name : full.names()) {
        if (full.kind(name) == "event") continue;
        for (const VcdStretch& s : inside) {
            EXPECT_EQ(zoned.value_at(name, s.start), full.value_at(name, s.start)) << name;
            for (const auto& change : full.changes(name)) {
                if (change.time <= s.start || change.time >= s.end()) continue;
                EXPECT_EQ(zoned.value_at(name, change.time), full.value_at(name, change.time))
                    << name << " at " << change.time;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 100u);
    EXPECT_EQ(zoned.stretches("card.in_zone", '1').size(), 2u);
    EXPECT_LT(std::filesystem::file_size(zoned_bench.dir.path() / "run.vcd") * 2,
              std::filesystem::file_size(full_bench.dir.path() / "run.vcd"));
}
