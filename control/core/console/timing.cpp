/*
 * Runs the calibrated wait loop on the card's clock, and wait_units repeats the one-millisecond
 * count n times.
 */
#include "control/core/console/timing.h"

namespace control {

void timed_wait(Timing& timing, std::uint32_t count) {
    if (count <= 1) return;
    timing.clock.wait_passes(count - 1, timing.clock_reference);
}

void wait_units(Timing& timing, std::int16_t n) {
    for (std::int16_t i = 0; i < n; ++i) timed_wait(timing, timing.count.delay_1ms);
}

}  // namespace control
