/*
 * Each fixed delay hands its constant length to the timing clock's wait_ns, which decides how
 * waiting happens.
 */
#include "control/card/delay.h"

namespace control {

void delay_50ms(Timing& timing) {
    timing.clock.wait_ns(kDelay50msNs);
}
void delay_1ms(Timing& timing) {
    timing.clock.wait_ns(kDelay1msNs);
}
void delay_500us(Timing& timing) {
    timing.clock.wait_ns(kDelay500usNs);
}
void delay_100us(Timing& timing) {
    timing.clock.wait_ns(kDelay100usNs);
}

}  // namespace control
