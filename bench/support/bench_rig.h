/*
 * Builds a whole programmer over a simulated card on a virtual clock, so a benchmark can run real
 * operations in its sockets. The constructor configures the card's ports, selects family, type and
 * algorithm, derives the device parameters and socket routing, plugs one fresh chip per socket and
 * fills the buffer. The destructor unplugs every socket again, and copying is deleted, since the
 * platform is built from this rig's own members.
 */
#pragma once
// A programmer on the simulated card in virtual time, for the benchmarks: blank chips of one
// type in its sockets, that type and an algorithm selected, a random buffer, the whole device
// as the zone.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "control/catalogue/derived_parameters.h"
#include "control/core/programmer.h"
#include "platform/idle_services.h"
#include "platform/platform.h"
#include "sim/chips/chip.h"
#include "sim/simulated_card.h"

namespace bench {

struct BenchRig {
    BenchRig(control::Prefix family, std::uint16_t row, std::uint16_t algorithm, int sockets)
        : card(clock, 0x2A0, sockets),
          machine{screen, keys, clock, card, interpreter, launcher, printer},
          p(machine, sockets == 1 ? control::Model::One : control::Model::Four) {
        using namespace control;
        p.sockets.working_count = static_cast<std::uint16_t>(sockets);
        p.card.ports = card_ports_for(0x2A0);
        card_init(p.card);
        p.settings.prefix = family;
        p.settings.type_index[family] = row;
        p.settings.algorithm[family] = algorithm;
        derive_device_parameters(p.settings, p.zone, p.vpp_select);
        apply_socket_configuration(p.card, p.settings, p.vpp_select);
        const sim::ChipModel* model = sim::find_chip_model(family, row);
        // A family and row with no simulated chip ends the process with status 1 rather than
        // running on an empty socket.
        if (!model) {
            std::fprintf(stderr, "no chip model for family %d, type %u\n", int(family), row);
            std::exit(1);
        }
        for (int s = 0; s < sockets; ++s) {
            chips.push_back(std::make_unique<sim::Chip>(*model));
            card.plug(s, *chips.back());
        }
        // The fixed seed 1 gives every rig, and every run, the same buffer.
        std::mt19937 random(1);
        for (auto& byte : p.buffer) byte = static_cast<std::uint8_t>(random());
    }
    // The body runs before any member is destroyed, so the card no longer holds the chips when
    // they go.
    ~BenchRig() {
        for (int s = 0; s < card.socket_count(); ++s) card.unplug(s);
    }
    BenchRig(const BenchRig&) = delete;
    BenchRig& operator=(const BenchRig&) = delete;

    // Members are built in declaration order: the clock before the card that uses it, every
    // platform part before machine, and machine before p; reordering them would hand constructors
    // unbuilt objects.
    platform::VirtualBiosClock clock;
    platform::Screen screen;
    platform::ScriptedKeyboard keys;
    sim::SimulatedCard card;
    platform::IdleInterpreter interpreter;
    platform::IdleLauncher launcher;
    platform::IdlePrinter printer;
    platform::Platform machine;
    control::Programmer p;
    std::vector<std::unique_ptr<sim::Chip>> chips;
};

}  // namespace bench
