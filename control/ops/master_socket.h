#pragma once
// The operations on the master socket alone: read it into the target zone (key R), dump it
// (key D) and list where it differs from the zone (key C).

#include "control/core/programmer.h"
#include "control/ops/operation_report.h"

namespace control {

// Reads the master socket's device addresses of the zone into the zone's buffer positions.
void read_zone(Programmer& p);
void read_zone(Programmer& p, OperationReport& report);

// The operations behind keys R and C, for either front end: Vcc on for the pass and the card at
// rest after it. The read renews the zone's checksum; the compare reports every address where
// the master socket differs from the zone until the report stops it, and returns their count.
// With `reads` above 1 the zone is read that many times and the report hears of every byte
// whose reads disagreed; the read keeps, and the compare takes, each bit as most reads read it.
void run_read(Programmer& p, OperationReport& report, unsigned reads = 1);
std::uint32_t run_compare(Programmer& p, OperationReport& report, unsigned reads = 1);

void display_operation(Programmer& p);  // key D; the main menu redraws afterwards

}  // namespace control
