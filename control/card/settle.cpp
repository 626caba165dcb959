#include "control/card/settle.h"

namespace control {

void settle_ns(platform::BiosClock& clock, std::uint64_t ns) {
    const std::uint64_t deadline = clock.now_ns() + ns;
    clock.charge_ns(ns);  // all a virtual clock needs; nothing on a real one
    while (clock.now_ns() < deadline) {
    }
}

}  // namespace control
