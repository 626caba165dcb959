#pragma once
// Blank check and verify of all working sockets in one pass (keys B, V).

#include "control/core/programmer.h"
#include "control/ops/operation_report.h"

namespace control {

// Each working socket against 0xFF (blank check) or the zone (verify) over the zone's device
// addresses. A socket is read until it first differs; the pass ends when every working socket
// has failed. `SocketResults` holds each socket's outcome. 0 when every working socket passed.
// The report hears of each byte the pass takes.
int blank_check_zone(Programmer& p);
int blank_check_zone(Programmer& p, OperationReport& report);
int verify_zone(Programmer& p);
int verify_zone(Programmer& p, OperationReport& report);

// The operations behind keys B and V, for either front end: Vcc on for the pass, the card at
// rest after it, then the outcome and the per-socket results. 0 when every working socket passed.
int run_blank_check(Programmer& p, OperationReport& report);
// With `reads` above 1 every working socket's zone is read that many times: a socket passes
// only when every read of every byte agrees with the zone, and the report hears of every byte
// whose reads disagreed.
int run_verify(Programmer& p, OperationReport& report, unsigned reads = 1);

}  // namespace control
