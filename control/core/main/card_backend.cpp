/*
 * Builds the card backend that the environment asks for. EPROM_CARD picks a real card through I/O
 * ports or the simulated head. For the simulation, EPROM_SIM_TIME picks a virtual or real clock
 * and EPROM_HEAD picks the head directory. On any refusal it fills error and returns null.
 */
#include "control/core/main/card_backend.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux_port_io.h"

namespace control {

namespace {

// An unset variable and an empty one both give the fallback.
std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::string sockets(int count) {
    return std::to_string(count) + (count == 1 ? " socket" : " sockets");
}

}  // namespace

std::unique_ptr<CardBackend> open_card_backend(Model model, std::uint16_t io_base,
                                               std::string& error) {
    std::string card = env_or("EPROM_CARD", "sim");
    std::string time = env_or("EPROM_SIM_TIME", "virtual");
    auto backend = std::make_unique<CardBackend>();

    if (card == "ports") {
        using platform::LinuxPortIo;
        if (!LinuxPortIo::card_base(io_base)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "the I/O base 0x%X is not one the card can be set to (0x%X to 0x%X, a "
                          "multiple of 8): correct line 1 of %s",
                          io_base, LinuxPortIo::kLowestBase, LinuxPortIo::kHighestBase,
                          std::string(settings_file_name(model)).c_str());
            error = text;
            return nullptr;
        }
        auto io = LinuxPortIo::open(io_base, error);
        if (!io) return nullptr;
        // A real card always runs on the real clock, and EPROM_SIM_TIME is not consulted on this
        // path.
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
    // The head found must match the model: a one-socket head under eprom4 is refused, with the
    // directory named so it can be changed.
    if (head->socket_count() != socket_count(model)) {
        error = "the simulated head " + head_dir + " has " + sockets(head->socket_count()) +
                " where " + std::string(program_name(model)) + " has " +
                sockets(socket_count(model)) + " (set EPROM_HEAD to another directory)";
        return nullptr;
    }
    auto headed = std::make_unique<sim::HeadedCard>(*backend->clock, io_base, std::move(head));
    // The raw pointer is taken before the move. It stays valid only as long as backend->ports owns
    // the headed card.
    backend->head = headed.get();
    backend->ports = std::move(headed);
    return backend;
}

}  // namespace control
