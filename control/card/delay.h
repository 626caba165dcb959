#pragma once
// The four fixed delays of the card. Each lasts at least its length on every clock (a deadline
// on the real clock, exactly its length on the virtual one), so nothing needs calibrating.

#include "control/timing/timing.h"

namespace control {

void delay_50ms(Timing& timing);
void delay_1ms(Timing& timing);
void delay_500us(Timing& timing);
void delay_100us(Timing& timing);

}  // namespace control
