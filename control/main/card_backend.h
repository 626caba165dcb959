#pragma once
// What stands behind the card's ports: the simulated card and head, or a real card.

#include <functional>
#include <memory>
#include <string>

#include "control/core/model.h"
#include "platform/bios_clock.h"
#include "platform/port_io.h"
#include "platform/socket_occupancy.h"
#include "sim/head/headed_card.h"

namespace control {

struct CardBackend {
    std::unique_ptr<platform::BiosClock> clock;
    std::unique_ptr<platform::PortIo> ports;
    // Keeps what must survive the program (the simulated head, the signal trace); run at quit
    // and on a kill.
    std::function<void()> save;
    // The simulated card with its head (the same object as `ports`); null for a real card.
    sim::HeadedCard* head = nullptr;
    // Which sockets hold chips, where the backend can tell (the simulated head); else null.
    const platform::SocketOccupancy* sockets = nullptr;
    // The signal trace (EPROM_TRACE) while one is written. Declared last so that it goes before
    // the card it watches; it reports on standard error a file that came out incomplete.
    std::shared_ptr<void> trace;
};

// Chooses the backend from the environment (EPROM_CARD, EPROM_SIM_TIME, EPROM_HEAD, and
// EPROM_TRACE and EPROM_TRACE_ZONE for a signal trace). Returns nullptr and sets `error` when
// the choice cannot be honoured; never falls back silently. A real card is refused at a base
// address it cannot be set to, before any port is touched.
std::unique_ptr<CardBackend> open_card_backend(Model model, std::uint16_t io_base, std::string& error);

}  // namespace control
