#pragma once
// Blank check and verify of all working sockets in one pass, and their screens (keys B, V).

#include "control/core/programmer.h"

namespace control {

// Each working socket against 0xFF (blank check) or the zone (verify) over the zone's device
// addresses. A socket is read until it first differs; the pass ends when every working socket
// has failed. `SocketResults` holds each socket's outcome. 0 when every working socket passed.
int blank_check_zone(Programmer& p);
int verify_zone(Programmer& p);

void blank_check_operation(Programmer& p);  // key B
void verify_operation(Programmer& p);       // key V

}  // namespace control
