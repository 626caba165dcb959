// The four delays of the card on the real clock, each as the ratio of its true length to its
// nominal one: minimum, median, 99th percentile and maximum. Four conditions: the machine as it
// is, and under a load of busy processes that the benchmark starts and stops itself, each with
// and without the real-time priority of a programming pass (where the system grants it).
//
// Usage: timing_bench [busy-processes]   (two unless told)
// Targets: minimum at least 1.00 everywhere; median at most 1.02; 99th percentile at most 1.05
// for delay_1ms and delay_50ms under load at the real-time priority.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control/card/delay.h"

using namespace control;

namespace {

struct DelayCase {
    const char* name;
    void (*delay)(Timing&);
    std::uint64_t length_ns;
    int samples;
};

const DelayCase kDelays[] = {
    {"delay_50ms", delay_50ms, kDelay50msNs, 60},
    {"delay_1ms", delay_1ms, kDelay1msNs, 1500},
    {"delay_500us", delay_500us, kDelay500usNs, 2000},
    {"delay_100us", delay_100us, kDelay100usNs, 4000},
};

// Busy processes: each spins until it is killed.
std::vector<pid_t> start_load(int count) {
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            volatile unsigned long n = 0;
            for (;;) {
                n = n + 1;
            }
        }
        if (pid > 0) pids.push_back(pid);
    }
    usleep(200'000);  // let them take hold of the processors
    return pids;
}

void stop_load(std::vector<pid_t>& pids) {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    pids.clear();
}

double percentile(const std::vector<double>& sorted, double p) {
    const std::size_t i =
        static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

void measure(const char* condition, bool real_time) {
    platform::RealBiosClock clock;
    Timing timing(clock);
    if (real_time) clock.begin_timed_pass();
    const bool granted = clock.scheduling().priority_raised();
    for (const DelayCase& d : kDelays) {
        std::vector<double> ratios;
        ratios.reserve(static_cast<std::size_t>(d.samples));
        for (int i = 0; i < d.samples; ++i) {
            const std::uint64_t start = clock.now_ns();
            d.delay(timing);
            const std::uint64_t took = clock.now_ns() - start;
            ratios.push_back(static_cast<double>(took) / static_cast<double>(d.length_ns));
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("%-10s %-9s %-12s %6.3f %6.3f %6.3f %8.3f\n", condition,
                    real_time ? (granted ? "real-time" : "refused") : "normal", d.name,
                    ratios.front(), percentile(ratios, 0.5), percentile(ratios, 0.99),
                    ratios.back());
    }
    if (real_time) clock.end_timed_pass();
}

}  // namespace

int main(int argc, char** argv) {
    const int busy = argc > 1 ? std::atoi(argv[1]) : 2;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average before: %.2f; %ld processors\n", load[0],
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-10s %-9s %-12s %6s %6s %6s %8s   (true length / nominal length)\n", "machine",
                "priority", "delay", "min", "median", "p99", "max");
    measure("as is", false);
    measure("as is", true);
    std::vector<pid_t> pids = start_load(busy);
    char loaded[32];
    std::snprintf(loaded, sizeof loaded, "+%d busy", busy);
    measure(loaded, false);
    measure(loaded, true);
    stop_load(pids);
    return 0;
}
