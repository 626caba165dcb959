#pragma once
// The lengths of the timed waits and the two clocks they run on: the card's clock (settling
// times, program pulses), which may be virtual, and the operator's clock (pauses there for the
// operator to read a message or hear the bells), which is real in the program.

#include <cstdint>

#include "platform/bios_clock.h"

namespace control {

// One unit: a fiftieth of the 54.925 ms BIOS timer tick, the program's "millisecond".
constexpr std::uint64_t kUnitNs = 1'098'500;
// One pass of the card's former busy loop (one clock read); the shortest delay adds one.
constexpr std::uint64_t kPassNs = 1'000;

// The four fixed delays.
constexpr std::uint64_t kDelay50msNs = 50 * kUnitNs;  // one tick
constexpr std::uint64_t kDelay1msNs = kUnitNs;
constexpr std::uint64_t kDelay500usNs = kUnitNs / 2;
constexpr std::uint64_t kDelay100usNs = kUnitNs / 10 + kPassNs;

// A program pulse counts as long when it ran more than a tenth over its length.
constexpr bool is_long_pulse(std::uint64_t width_ns, std::uint64_t length_ns) {
    return width_ns * 10 > length_ns * 11;
}

struct Timing {
    Timing(platform::BiosClock& card_clock, platform::BiosClock& operator_clock_)
        : clock(card_clock), operator_clock(operator_clock_) {}
    explicit Timing(platform::BiosClock& c) : Timing(c, c) {}
    platform::BiosClock& clock;           // the card's
    platform::BiosClock& operator_clock;  // the operator's pauses
    // Program pulses of the latest programming pass that ran long (preempted).
    std::uint32_t long_pulses = 0;
};

// n units on the card's clock as one wait; n <= 0 waits nothing.
void wait_units(Timing& timing, std::int16_t n);
// n units on the operator's clock.
void operator_wait_units(Timing& timing, std::int16_t n);

}  // namespace control
