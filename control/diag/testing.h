#pragma once
// The hidden testing and alignment screen (key X): six procedures that hold the card in fixed
// signal states, one per key S, while the operator measures the socket pins with a voltmeter.
// The sockets must be empty; on the simulated head, chips in them are named on the menu and the
// operator may leave before the first procedure starts. Every procedure puts the card back at
// rest, with the latch set for the selected device, when it is left.

#include "control/core/programmer.h"

namespace control {

// The menu of the six procedures; escape, carriage return or line feed clear the screen and
// return (the caller redraws it).
void testing_menu(Programmer& p);

void vcc_pin_test(Programmer& p);   // pins 28, 26, 23, 1: Vcc and the routed supplies
void vpp_pin_test(Programmer& p);   // pins 23 and 1 at the four Vpp levels, for trimming
void ce_pin_test(Programmer& p);    // pin 20 low and high
void oe_pin_test(Programmer& p);    // pin 22 of each socket in turn, then Vpp on all of them
void data_pin_test(Programmer& p);  // one data line low at a time
void addr_pin_test(Programmer& p);  // one address line high at a time, on a 64 KB wiring

}  // namespace control
