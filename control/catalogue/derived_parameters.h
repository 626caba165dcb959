#pragma once
// What follows from the current selection: the family's Vpp row, the whole-device target zone
// and the card's latch bits for the selected device.

#include "control/card/card.h"
#include "control/catalogue/device_catalogue.h"
#include "control/core/selection.h"
#include "control/core/target_zone.h"

namespace control {

// Resets the zone to the whole device of the current type (the checksum is left to the
// caller) and derives the current family's VppSelect entry; the other entries stay.
void derive_device_parameters(const Settings& settings, TargetZone& zone, VppSelect& vpp_select);

// Writes the current family's Vpp level, then the current type's socket wiring, to the latch.
void apply_socket_configuration(Card& card, const Settings& settings, const VppSelect& vpp_select);

// The 2 KB part of family 0 (row 0) takes its supply on pin 23; the data-bus direction switch
// must lift that supply while the mode word clears the ports.
bool lifts_pin23_on_bus_switch(const Settings& settings);

}  // namespace control
