#include "control/core/console/timing.h"

namespace control {

void timed_wait(Timing& timing, std::uint32_t count) {
    if (count <= 1) return;
    timing.clock.wait_passes(count - 1, timing.clock_reference);
}

}  // namespace control
