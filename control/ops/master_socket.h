#pragma once
// The operations on the master socket alone: read it into the target zone (key R), dump it
// (key D) and list where it differs from the zone (key C).

#include "control/core/programmer.h"

namespace control {

// Reads the master socket's device addresses of the zone into the zone's buffer positions.
void read_zone(Programmer& p);

void read_operation(Programmer& p);     // key R
void display_operation(Programmer& p);  // key D; the main menu redraws afterwards
void compare_operation(Programmer& p);  // key C; the main menu redraws afterwards

}  // namespace control
