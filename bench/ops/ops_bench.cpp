// Programs and verifies a 64 KB device in the sockets of the simulated head, once with each
// algorithm, and reports:
//  - the host time of the whole operation (key P and Y: programming pass and verify pass), in
//    all and per programmed byte;
//  - the ratio of the virtual time to the pulse widths and settling waits that the algorithm
//    needs (the pulses a sound chip takes times the pulse width, plus the 200 ms waits), for
//    the programming pass alone and for the whole operation, and the virtual time per byte
//    that is not such a wait.
// Usage: ops_bench [sockets 1-4]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_rig.h"
#include "control/card/delay.h"
#include "control/catalogue/derived_parameters.h"
#include "control/ops/device_pass.h"
#include "control/ops/programming.h"
#include "control/screen/operation_keys.h"

using namespace control;

namespace {

struct Case {
    const char* name;
    Prefix family;
    std::uint16_t row;
    std::uint16_t algorithm;
    unsigned pulses_per_byte;  // what the algorithm gives a cell that takes its first pulse
};

// The 64 KB types: 27/27C x512 and NMC27C x512.
constexpr Case kCases[] = {
    {"NORMAL", 0, 11, ALGO_NORMAL, 1},
    {"INTL", 0, 11, ALGO_INTL, 1 + 3},
    {"QUICK", 0, 11, ALGO_QUICK, 1 + 1},
    {"NSCMOS", 2, 7, ALGO_NSCMOS, 1 + 1},
};

// The 200 ms waits: the programming supply on (twice) and off (twice); key P adds one after
// Vcc on and one after Vcc returns to normal.
constexpr unsigned kPassSettlingWaits = 4;
constexpr unsigned kOperationSettlingWaits = 6;
constexpr unsigned kSettlingUnits = 200;

// A programmer on the simulated card with blank chips of the type in its sockets and a random
// buffer; the zone is the whole device.
struct Rig : bench::BenchRig {
    Rig(const Case& k, int sockets) : BenchRig(k.family, k.row, k.algorithm, sockets) {}
    std::uint32_t bytes() const { return p.zone.buffer_end - p.zone.buffer_start + 1; }
    bool chips_hold_zone() const {
        for (const auto& chip : chips)
            if (!std::equal(chip->contents().begin(), chip->contents().end(), p.buffer.begin())) return false;
        return true;
    }
    // The pulses and settling waits the algorithm needs, in virtual time.
    std::uint64_t needed_ns(const Case& k, unsigned settling_waits) const {
        return std::uint64_t{bytes()} * k.pulses_per_byte * pulse_length_ns(k.algorithm) +
               std::uint64_t{settling_waits} * kSettlingUnits * kUnitNs;
    }
};

double seconds(std::uint64_t ns) { return static_cast<double>(ns) / 1e9; }

struct Ratio {
    double ratio;
    double added_us_per_byte;
};

Ratio ratio(std::uint64_t virtual_ns, std::uint64_t needed_ns, std::uint32_t bytes) {
    return {static_cast<double>(virtual_ns) / static_cast<double>(needed_ns),
            (static_cast<double>(virtual_ns) - static_cast<double>(needed_ns)) / bytes / 1000.0};
}

bool run(const Case& k, int sockets) {
    // The whole operation, timed on the host.
    Rig op(k, sockets);
    op.keys.type("Y\r");
    const std::uint64_t op_start = op.clock.now_ns();
    const auto host_start = std::chrono::steady_clock::now();
    program_operation(op.p);
    const auto host_ns = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - host_start)
            .count());
    const std::uint64_t op_ns = op.clock.now_ns() - op_start;
    const bool verified = !any_failed(op.p.results, working_sockets(op.p)) && op.chips_hold_zone();

    // The programming pass alone, at programming Vcc as key P runs it.
    Rig pass(k, sockets);
    if (k.algorithm != ALGO_NORMAL) vcc_high(pass.p.card);
    vcc_on(pass.p.card);
    const std::uint64_t pass_start = pass.clock.now_ns();
    program_zone(pass.p);
    const std::uint64_t pass_ns = pass.clock.now_ns() - pass_start;
    vcc_off(pass.p.card);
    card_idle(pass.p.card);

    const std::uint32_t bytes = op.bytes();
    const Ratio pass_ratio = ratio(pass_ns, pass.needed_ns(k, kPassSettlingWaits), bytes);
    const Ratio op_ratio = ratio(op_ns, op.needed_ns(k, kOperationSettlingWaits), bytes);
    std::printf("%-7s %-9s host %6.3f s %6.0f ns/byte | pass %9.3f s ratio %.4f (+%.1f us/byte)"
                " | with verify %9.3f s ratio %.4f (+%.1f us/byte)\n",
                k.name, verified ? "verified" : "FAILED", seconds(host_ns),
                static_cast<double>(host_ns) / bytes, seconds(pass_ns), pass_ratio.ratio,
                pass_ratio.added_us_per_byte, seconds(op_ns), op_ratio.ratio, op_ratio.added_us_per_byte);
    return verified;
}

}  // namespace

int main(int argc, char** argv) {
    const int sockets = argc > 1 ? std::atoi(argv[1]) : 4;
    if (sockets < 1 || sockets > 4) {
        std::fprintf(stderr, "usage: ops_bench [sockets 1-4]\n");
        return 2;
    }
    std::printf("64 KB program and verify, %d socket(s), simulated card (1 us a port access)\n",
                sockets);
    bool all = true;
    for (const Case& k : kCases) all = run(k, sockets) && all;
    return all ? 0 : 1;
}
