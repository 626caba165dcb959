/*
 * Carries out the sleep-then-spin wait against an abstract clock and gives the system clock's
 * three calls. wait_until reads now_ns, sleeps with sleep_until_ns up to the spin window before
 * the deadline, and then spins until the reading reaches the deadline.
 */
#include "platform/deadline_wait.h"

#include <time.h>

namespace platform {

std::uint64_t wait_until(MonotonicClock& clock, std::uint64_t deadline_ns) {
    for (;;) {
        const std::uint64_t now = clock.now_ns();
        if (now >= deadline_ns) return now;
        // Example: with 1 ms left, which is more than the 300 µs window, it sleeps until 300 µs
        // before the deadline. An early or late wake just loops and reads the clock again.
        if (deadline_ns - now > kSpinWindowNs)
            clock.sleep_until_ns(deadline_ns - kSpinWindowNs);
        else
            clock.spin();
    }
}

std::uint64_t SystemMonotonicClock::now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(t.tv_nsec);
}

void SystemMonotonicClock::sleep_until_ns(std::uint64_t deadline_ns) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(deadline_ns / 1'000'000'000u);
    t.tv_nsec = static_cast<long>(deadline_ns % 1'000'000'000u);
    // An interrupted sleep comes back early; wait_until looks at the clock again.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
}

void SystemMonotonicClock::spin() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace platform
