#pragma once
// Delay calibration against the BIOS clock and the four fixed delays built on it.

#include <cstdint>

#include "control/core/console/timing.h"

namespace control {

// The loop counts that a calibration counter gives: U = (counter + 1) / 50; a delay is
// calibrated only when U reaches its divisor, otherwise it keeps its default.
DelayCount delay_counts_from_counter(std::uint32_t counter);

// Measures how many clock reads fit into one whole tick and sets the delay counts from it.
void calibrate_delays(Timing& timing);

void delay_50ms(Timing& timing);
void delay_1ms(Timing& timing);
void delay_500us(Timing& timing);
void delay_100us(Timing& timing);

}  // namespace control
