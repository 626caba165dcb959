#include "control/core/main/card_backend.h"

#include <cstdlib>
#include <string_view>

namespace control {

namespace {

std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Until the simulated head is built, ports with nothing behind them: the floating bus.
class EmptyCard : public platform::PortIo {
public:
    void out(std::uint16_t, std::uint8_t) override {}
    std::uint8_t in(std::uint16_t) override { return 0xFF; }
    void settle(unsigned) override {}
};

}  // namespace

std::unique_ptr<CardBackend> open_card_backend(Model, std::uint16_t, std::string& error) {
    std::string card = env_or("EPROM_CARD", "sim");
    std::string time = env_or("EPROM_SIM_TIME", "virtual");
    if (time != "virtual" && time != "real") {
        error = "EPROM_SIM_TIME must be 'virtual' or 'real', not '" + time + "'";
        return nullptr;
    }
    if (card != "sim") {
        error = "EPROM_CARD must be 'sim' or 'ports', not '" + card + "'";
        return nullptr;
    }
    auto backend = std::make_unique<CardBackend>();
    if (time == "virtual")
        backend->clock = std::make_unique<platform::VirtualBiosClock>();
    else
        backend->clock = std::make_unique<platform::RealBiosClock>();
    backend->ports = std::make_unique<EmptyCard>();
    backend->save = [] {};
    backend->description = "simulated card";
    return backend;
}

}  // namespace control
