#pragma once
// Virtual chips for a bench's card: a test plugs a model, blank or with faults, into sockets of
// the card and reads the chips afterwards. The rack owns the chips and takes them out of the
// card when it goes, so declare it after the card (or the bench) it serves.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "sim/chips/chip.h"
#include "sim/simulated_card.h"

namespace test_support {

class ChipRack {
  public:
    explicit ChipRack(sim::SimulatedCard& card) : card_(card) {}
    ~ChipRack();
    ChipRack(const ChipRack&) = delete;
    ChipRack& operator=(const ChipRack&) = delete;

    // A blank chip of `model` (a model name such as "2764A", or a family and type such as
    // "27/27C x64A") in `socket` (from 0), replacing what was there. Throws on an unknown model.
    sim::Chip& plug(int socket, std::string_view model, const sim::ChipFaults& faults = {});
    // The same in every socket of the card.
    void plug_all(std::string_view model, const sim::ChipFaults& faults = {});
    // The model of a row of a family's type table (0 "27/27C", 1 "87C", 2 "NMC27C").
    sim::Chip& plug(int socket, int family, int type_row, const sim::ChipFaults& faults = {});
    void unplug(int socket);  // the socket is left empty

    // The chip in `socket`; throws when the socket is empty.
    sim::Chip& chip(int socket) const;
    std::vector<std::uint8_t> contents(int socket) const;

  private:
    sim::Chip& plug(int socket, const sim::ChipModel& model, const sim::ChipFaults& faults);

    sim::SimulatedCard& card_;
    std::array<std::unique_ptr<sim::Chip>, sim::kMaxSockets> chips_;
};

}  // namespace test_support
