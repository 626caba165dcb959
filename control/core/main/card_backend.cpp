#include "control/core/main/card_backend.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux_port_io.h"
#include "sim/head/headed_card.h"

namespace control {

namespace {

std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string sockets(int count) {
    return std::to_string(count) + (count == 1 ? " socket" : " sockets");
}

// A head that could not be saved is reported once the program is done with the terminal: the
// backend outlives the screen.
class ReportingHeadedCard : public sim::HeadedCard {
  public:
    ReportingHeadedCard(Model model, platform::BiosClock& clock, std::uint16_t base,
                        std::unique_ptr<sim::Head> head)
        : HeadedCard(clock, base, std::move(head)), model_(model) {}
    ~ReportingHeadedCard() override {
        if (std::string error = save_error(); !error.empty()) {
            std::fprintf(stderr, "%s: the simulated head was not saved: %s\n",
                         std::string(program_name(model_)).c_str(), error.c_str());
        }
    }

  private:
    Model model_;
};

}  // namespace

std::unique_ptr<CardBackend> open_card_backend(Model model, std::uint16_t io_base,
                                               std::string& error) {
    std::string card = env_or("EPROM_CARD", "sim");
    std::string time = env_or("EPROM_SIM_TIME", "virtual");
    auto backend = std::make_unique<CardBackend>();
    backend->save = [] {};

    if (card == "ports") {
        auto io = platform::LinuxPortIo::open(io_base, error);
        if (!io) return nullptr;
        backend->clock = std::make_unique<platform::RealBiosClock>();
        backend->ports = std::move(io);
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
    const std::string head_dir =
        env_or("EPROM_HEAD", (std::string(program_name(model)) + ".head").c_str());
    std::unique_ptr<sim::Head> head = sim::Head::open(head_dir, socket_count(model), error);
    if (!head) return nullptr;
    if (head->socket_count() != socket_count(model)) {
        error = "the simulated head " + head_dir + " has " + sockets(head->socket_count()) +
                " where " + std::string(program_name(model)) + " has " +
                sockets(socket_count(model)) + " (set EPROM_HEAD to another directory)";
        return nullptr;
    }
    auto headed =
        std::make_unique<ReportingHeadedCard>(model, *backend->clock, io_base, std::move(head));
    backend->save = [headed = headed.get()] { headed->save(); };
    backend->sockets = &headed->card();
    backend->ports = std::move(headed);
    return backend;
}

}  // namespace control
