#include "control/core/main/card_backend.h"

#include <cstdlib>
#include <string_view>

#include "platform/linux_port_io.h"
#include "sim/simulated_card.h"

namespace control {

namespace {

std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

std::unique_ptr<CardBackend> open_card_backend(Model model, std::uint16_t io_base, std::string& error) {
    std::string card = env_or("EPROM_CARD", "sim");
    std::string time = env_or("EPROM_SIM_TIME", "virtual");
    auto backend = std::make_unique<CardBackend>();
    backend->save = [] {};

    if (card == "ports") {
        auto io = platform::LinuxPortIo::open(io_base, error);
        if (!io) return nullptr;
        backend->clock = std::make_unique<platform::RealBiosClock>();
        backend->ports = std::move(io);
        backend->description = "real card";
        return backend;
    }
    if (card != "sim") {
        error = "EPROM_CARD must be 'sim' or 'ports', not '" + card + "'";
        return nullptr;
    }
    if (time == "virtual") {
        backend->clock = std::make_unique<platform::VirtualBiosClock>();
    } else if (time == "real") {
        backend->clock = std::make_unique<platform::RealBiosClock>();
    } else {
        error = "EPROM_SIM_TIME must be 'virtual' or 'real', not '" + time + "'";
        return nullptr;
    }
    backend->ports = std::make_unique<sim::SimulatedCard>(*backend->clock, io_base, socket_count(model));
    backend->description = "simulated card";
    return backend;
}

}  // namespace control
