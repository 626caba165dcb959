#include "control/card/delay.h"

namespace control {

DelayCount delay_counts_from_counter(std::uint32_t counter) {
    // Counted in 32 bits: a modern machine reads the clock millions of times in a tick, and a
    // 16-bit counter would wrap and make every programming pulse far too short.
    DelayCount count;
    std::uint32_t unit = static_cast<std::uint32_t>((static_cast<std::uint64_t>(counter) + 1) / 50);
    if (unit == 0) return count;
    count.delay_1ms = unit;
    count.delay_50ms = 50 * unit;
    if (unit / 2 == 0) return count;
    count.delay_500us = unit / 2;
    if (unit / 5 == 0) return count;
    if (unit / 10 == 0) return count;
    count.delay_100us = unit / 10 + 1;
    return count;
}

void calibrate_delays(Timing& timing) {
    platform::BiosClock& clock = timing.clock;
    timing.clock_reference = clock.read_ticks();
    for (;;) {
        std::uint32_t now = clock.read_ticks();
        if (now != timing.clock_reference) {
            timing.clock_reference = now;
            break;
        }
    }
    std::uint32_t counter = clock.count_passes_while(timing.clock_reference);
    timing.count = delay_counts_from_counter(counter);
}

void delay_50ms(Timing& timing) { timed_wait(timing, timing.count.delay_50ms); }
void delay_1ms(Timing& timing) { timed_wait(timing, timing.count.delay_1ms); }
void delay_500us(Timing& timing) { timed_wait(timing, timing.count.delay_500us); }
void delay_100us(Timing& timing) { timed_wait(timing, timing.count.delay_100us); }

}  // namespace control
