#include "control/timing/timing.h"

namespace control {

namespace {

void wait_units_on(platform::BiosClock& clock, std::int16_t n) {
    if (n <= 0) return;
    // One deadline for the whole wait: n separate waits would add up their lateness.
    clock.wait_ns(static_cast<std::uint64_t>(n) * kUnitNs);
}

}  // namespace

void wait_units(Timing& timing, std::int16_t n) {
    wait_units_on(timing.clock, n);
}

void operator_wait_units(Timing& timing, std::int16_t n) {
    wait_units_on(timing.operator_clock, n);
}

}  // namespace control
