#pragma once
// What every device pass shares: the cycle context of the selected device, the stretch of the
// target zone that fits the device, and the gang's working sockets.

#include <cstdint>
#include <string_view>

#include "control/card/cycles.h"
#include "control/core/programmer.h"

namespace control {

// The card, the timing and the selected family, type row and algorithm.
CycleContext cycle_context(Programmer& p);

// The part of the target zone a pass walks. The zone dialog lets a zone run past the device's
// last address; the card's counter would then wrap on the chip and the pass would program or
// check cells it has already been at, so every pass stops at the device's last address.
struct ZoneSpan {
    std::uint32_t buffer_start = 0;
    std::uint32_t device_start = 0;
    std::uint32_t count = 0;        // bytes the pass takes; 0 for a zone ending below its start
    bool cut = false;               // the zone runs past the device's last address
    std::uint32_t device_last = 0;  // the device's last address
};
ZoneSpan zone_span(const TargetZone& zone, std::uint32_t device_size);
// The note that a pass stopped there, on the outcome line or as a line of a full-screen listing.
constexpr std::string_view kZoneCutNote = "Zone cut at %04lX";
ZoneSpan zone_span(const Programmer& p);

// Sockets 1 to working_count take part in a gang pass, whichever is the master.
unsigned working_sockets(const Programmer& p);
// Clears `failed` of the working sockets; the others keep their last results.
void clear_failed(SocketResults& results, unsigned working);
bool all_failed(const SocketResults& results, unsigned working);
bool any_failed(const SocketResults& results, unsigned working);

}  // namespace control
