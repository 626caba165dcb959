#pragma once
// Something that watches the simulated card from outside (a signal trace): told after every port
// access that changed what the card drives or what the sockets see, and of every hazard.

#include <cstdint>

#include "sim/records.h"

namespace sim {

class CardObserver {
  public:
    virtual ~CardObserver() = default;
    // The card's pins changed at `time_ns`; the card can be read for their new levels.
    virtual void card_changed(std::uint64_t time_ns) = 0;
    // A hazard began (recorded by the card at the same time).
    virtual void hazard_raised(const Hazard& hazard) = 0;
};

}  // namespace sim
