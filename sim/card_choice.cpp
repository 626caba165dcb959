/*
 * Chooses the port access from the text in card_env. None, empty or "sim" builds a SimulatedCard,
 * "ports" opens Linux port I/O, and anything else leaves only an error in the result.
 */
#include "sim/card_choice.h"

#include <string_view>

#include "platform/linux_port_io.h"

namespace sim {

CardChoice open_card(const char* card_env, platform::BiosClock& clock, std::uint16_t base,
                     int sockets) {
    CardChoice choice;
    const std::string_view wanted = card_env ? card_env : "";
    if (wanted.empty() || wanted == "sim") {
        auto card = std::make_unique<SimulatedCard>(clock, base, sockets);
        // The raw pointer is owned through ports and stays valid only as long as ports holds the
        // card.
        choice.simulated = card.get();
        choice.ports = std::move(card);
    } else if (wanted == "ports") {
        choice.ports = platform::LinuxPortIo::open(base, choice.error);
    } else {
        choice.error =
            "EPROM_CARD must be \"sim\" or \"ports\", not \"" + std::string(wanted) + "\"";
    }
    return choice;
}

}  // namespace sim
