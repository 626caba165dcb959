/*
 * Owns the virtual chips plugged into a card. Each plug overload resolves a model, builds a Chip,
 * plugs it into the card and only then stores it in the socket's slot, so it replaces the chip
 * that slot held. The destructor unplugs every slot that still holds a chip.
 */
#include "tests/support/chips.h"

#include <stdexcept>
#include <string>

namespace test_support {

ChipRack::~ChipRack() {
    for (int s = 0; s < card_.socket_count(); ++s) {
        if (chips_[s]) card_.unplug(s);
    }
}

sim::Chip& ChipRack::plug(int socket, const sim::ChipModel& model, const sim::ChipFaults& faults) {
    auto chip = std::make_unique<sim::Chip>(model, faults);
    card_.plug(socket, *chip);  // checks the socket before the old chip goes
    chips_[socket] = std::move(chip);
    return *chips_[socket];
}

sim::Chip& ChipRack::plug(int socket, std::string_view model, const sim::ChipFaults& faults) {
    std::string error;
    const sim::ChipModel* found = sim::find_chip_model(model, error);
    // An unknown name throws with the lookup's own error text.
    if (!found) throw std::invalid_argument(error);
    return plug(socket, *found, faults);
}

sim::Chip& ChipRack::plug(int socket, int family, int type_row, const sim::ChipFaults& faults) {
    const sim::ChipModel* found = sim::find_chip_model(family, type_row);
    if (!found) throw std::invalid_argument("no chip model for that family and type");
    return plug(socket, *found, faults);
}

void ChipRack::plug_all(std::string_view model, const sim::ChipFaults& faults) {
    for (int s = 0; s < card_.socket_count(); ++s) plug(s, model, faults);
}

void ChipRack::unplug(int socket) {
    card_.unplug(socket);
    // The chip is reset only after the card has let go of it, so the card never holds a destroyed
    // chip.
    chips_[socket].reset();
}

sim::Chip& ChipRack::chip(int socket) const {
    const auto& chip = chips_.at(socket);
    // Sockets are counted from 0 in calls but named from 1 in the message: socket 0 is "socket 1".
    if (!chip) throw std::logic_error("socket " + std::to_string(socket + 1) + " is empty");
    return *chip;
}

std::vector<std::uint8_t> ChipRack::contents(int socket) const {
    // Copied into a vector the caller owns.
    const auto bytes = chip(socket).contents();
    return {bytes.begin(), bytes.end()};
}

}  // namespace test_support
