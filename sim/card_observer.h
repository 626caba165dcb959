#pragma once
// Something that watches the simulated card from outside (a signal trace): told after every port
// access that changed what the card drives or what the sockets see, of every hazard and of the
// card's own stress.

#include <cstdint>

#include "sim/card_log.h"

namespace sim {

class CardObserver {
  public:
    virtual ~CardObserver() = default;
    // The card's pins changed at `time_ns`; the card can be read for their new levels.
    virtual void card_changed(std::uint64_t time_ns) = 0;
    // A hazard began (recorded by the card at the same time).
    virtual void hazard_raised(const Hazard& hazard) = 0;
    // The card's own stress began on a socket (Vpp on pin 22 of a socket not selected).
    virtual void stress_began(std::uint64_t time_ns, int socket) {
        (void)time_ns;
        (void)socket;
    }
};

}  // namespace sim
