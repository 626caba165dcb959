// Programs and verifies a zone of a 64 KB device on the simulated head with each algorithm, once
// without and once with a signal trace, and reports the trace's size per programmed byte, the
// host time per byte both ways, and the largest resident size of the process, which stays the
// same whatever the length of the zone (the trace streams).
// Usage: trace_bench [sockets 1-4] [bytes, hexadecimal, default 1000]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "platform/platform.h"
#include "platform/vcd_writer.h"
#include "sim/chips/chip.h"
#include "sim/simulated_card.h"
#include "sim/trace/pin_trace.h"

using namespace control;

namespace {

struct Case {
    const char* name;
    Prefix family;
    std::uint16_t row;
    std::uint16_t algorithm;
};
constexpr Case kCases[] = {
    {"NORMAL", 0, 11, ALGO_NORMAL},
    {"INTL", 0, 11, ALGO_INTL},
    {"QUICK", 0, 11, ALGO_QUICK},
    {"NSCMOS", 2, 7, ALGO_NSCMOS},
};

struct Rig : bench::BenchRig {
    Rig(const Case& k, int sockets, std::uint32_t bytes)
        : BenchRig(k.family, k.row, k.algorithm, sockets) {
        p.zone.buffer_end = p.zone.device_end = bytes - 1;
        keys.type("Y\r");
    }
    // Host time of key P's operation, in ns; false in `ok` when a chip did not verify.
    double program(bool& ok) {
        const auto start = std::chrono::steady_clock::now();
        program_operation(p);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        ok = !any_failed(p.results, working_sockets(p));
        return static_cast<double>(ns);
    }
};

long max_resident_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const int sockets = argc > 1 ? std::atoi(argv[1]) : 4;
    const std::uint32_t bytes = argc > 2 ? std::strtoul(argv[2], nullptr, 16) : 0x1000;
    if (sockets < 1 || sockets > 4 || bytes < 1 || bytes > 0x10000) {
        std::fprintf(stderr, "usage: trace_bench [sockets 1-4] [bytes 1-10000, hexadecimal]\n");
        return 2;
    }
    const std::string path = "trace_bench.vcd";
    std::printf("program and verify %X bytes of a 64 KB device, %d socket(s), simulated card\n",
                bytes, sockets);
    bool all = true;
    for (const Case& k : kCases) {
        bool plain_ok = false, traced_ok = false;
        const double plain_ns = Rig(k, sockets, bytes).program(plain_ok);
        double traced_ns = 0;
        {
            Rig rig(k, sockets, bytes);
            std::string error;
            auto vcd = platform::VcdWriter::create(path, error);
            if (!vcd) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            sim::PinTrace trace(rig.card, std::move(vcd), std::nullopt, rig.clock.now_ns(), "bench");
            traced_ns = rig.program(traced_ok);
            if (!trace.vcd().close(rig.clock.now_ns())) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), trace.vcd().error().c_str());
                return 1;
            }
        }
        const auto size = std::filesystem::file_size(path);
        std::filesystem::remove(path);
        std::printf("%-7s %-9s trace %10ju bytes, %7.0f a programmed byte | host %7.1f us/byte"
                    " plain, %7.1f traced | max resident %ld KB\n",
                    k.name, plain_ok && traced_ok ? "verified" : "FAILED", static_cast<std::uintmax_t>(size),
                    static_cast<double>(size) / bytes, plain_ns / bytes / 1000, traced_ns / bytes / 1000,
                    max_resident_kb());
        all = all && plain_ok && traced_ok;
    }
    return all ? 0 : 1;
}
