#pragma once
// The short waits that the devices' setup and hold times need around a program pulse: a few
// microseconds, far below what the calibrated delays resolve.

#include <cstdint>

#include "platform/bios_clock.h"

namespace control {

// Vpp, OE and the data are stable this long before a program pulse starts and after it ends.
constexpr std::uint64_t kPulseSetupHoldNs = 2000;

// Waits at least `ns` nanoseconds. Virtual time advances by exactly that; real time runs to a
// deadline, so the wait may be late but never early.
void settle_ns(platform::BiosClock& clock, std::uint64_t ns);

}  // namespace control
