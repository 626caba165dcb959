/*
 * Builds the shared state. Timing uses the card's clock, plus the operator clock when one is given
 * or the card clock otherwise. The buffer is allocated before the reference to it, by declaration
 * order.
 */
#include "control/core/programmer.h"

namespace control {

Programmer::Programmer(platform::Platform& p, Model m)
    : platform(p),
      model(m),
      timing(p.clock, p.operator_clock ? *p.operator_clock : p.clock),
      console{p.screen, p.keyboard, timing},
      card(p.ports),
      buffer_block(std::make_unique<Buffer>()),
      buffer(*buffer_block) {
    sockets.working_count = static_cast<std::uint16_t>(socket_count(m));
}

}  // namespace control
