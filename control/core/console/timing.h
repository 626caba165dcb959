#pragma once
// The calibrated loop counts and the one wait loop that every timed delay runs.

#include <cstdint>

#include "platform/bios_clock.h"

namespace control {

// Loop counts of the four fixed delays. 32-bit so that a fast machine's calibration fits.
struct DelayCount {
    std::uint32_t delay_50ms = 426;
    std::uint32_t delay_1ms = 9;
    std::uint32_t delay_500us = 5;
    std::uint32_t delay_100us = 2;
};

struct Timing {
    explicit Timing(platform::BiosClock& c) : clock(c) {}
    platform::BiosClock& clock;
    DelayCount count;
    std::uint32_t clock_reference = 0;  // last tick count seen by the calibration
};

// The wait loop shared by all delays: a count of n makes n - 1 passes of one clock read and
// comparison each (a count of 0 or 1 waits nothing).
void timed_wait(Timing& timing, std::uint32_t count);

// n one-millisecond unit delays; n <= 0 waits nothing.
void wait_units(Timing& timing, std::int16_t n);

}  // namespace control
