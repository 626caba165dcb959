/*
 * Turns the current family and type selection into a whole-device target zone and that family's
 * Vpp row, then writes the Vpp level and the size-derived socket class to the card latch.
 */
#include "control/catalogue/derived_parameters.h"

namespace control {

namespace {

// The fast algorithms program at 13.0 V whatever the type's own voltage.
constexpr std::uint16_t kFastAlgorithmVpp = 1;

}  // namespace

void derive_device_parameters(const Settings& settings, TargetZone& zone, VppSelect& vpp_select) {
    const DeviceType& type = current_type(settings);
    zone.buffer_start = 0;
    zone.device_start = 0;
    zone.buffer_end = type.size - 1;
    zone.device_end = type.size - 1;

    const std::uint16_t algorithm = current_algorithm(settings);
    const bool fast = algorithm == ALGO_QUICK || algorithm == ALGO_INTR;
    // Family 0 with QUICK on an x16 stores row 1 (13.0V) instead of the type's row 3; family 2
    // always keeps its type's own row.
    vpp_select[settings.prefix] =
        settings.prefix != 2 && fast ? kFastAlgorithmVpp : type.vpp_select;
}

void apply_socket_configuration(Card& card, const Settings& settings, const VppSelect& vpp_select) {
    set_vpp_level(card, vpp_select[settings.prefix]);
    set_socket_class(card, SocketClass(current_type(settings).size));
}

bool lifts_pin23_on_bus_switch(const Settings& settings) {
    return settings.prefix == 0 && settings.type_index[0] == 0;
}

}  // namespace control
