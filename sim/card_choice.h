#pragma once
// The card the program talks to, as the environment variable EPROM_CARD chooses it: "sim" (or
// unset) for the simulated card, "ports" for the real one. Asking for the real card never falls
// back to the simulation.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/bios_clock.h"
#include "platform/port_io.h"
#include "sim/simulated_card.h"

namespace sim {

struct CardChoice {
    std::unique_ptr<platform::PortIo> ports;  // nullptr when refused
    SimulatedCard* simulated = nullptr;       // the same object when it is the simulation
    std::string error;                        // why there is no card
};

// `card_env` is the value of EPROM_CARD (nullptr when unset). `clock` and `sockets` are for the
// simulation, which must not outlive the clock.
CardChoice open_card(const char* card_env, platform::BiosClock& clock, std::uint16_t base,
                     int sockets);

}  // namespace sim
