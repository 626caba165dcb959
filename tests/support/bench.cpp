/*
 * Builds the bench's members in declaration order, so the card gets the finished clock, the port
 * tap wraps the card, and the programmer receives the platform.
 */
#include "tests/support/bench.h"

namespace test_support {

Bench::Bench(control::Model model)
    : card(clock, 0x2A0, control::socket_count(model)),
      ports(&card),
      platform{screen, keys, clock, ports, command_interpreter, launcher, printer},
      programmer(platform, model) {
    platform.sockets = &card;
}

}  // namespace test_support
