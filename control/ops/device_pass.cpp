/*
 * Derives what every device pass needs from the programmer state: a cycle context for the selected
 * device, the stretch of the target zone that fits both the device and the buffer, and how many
 * sockets take part. The failed-flag helpers look only at the first `working` results, so callers
 * pass them the count from working_sockets.
 */
#include "control/ops/device_pass.h"

#include <algorithm>

#include "control/catalogue/device_catalogue.h"

namespace control {

CycleContext cycle_context(Programmer& p) {
    const Prefix family = p.settings.prefix;
    return CycleContext{p.card, p.timing, family, p.settings.type_index[family],
                        current_algorithm(p.settings)};
}

// Example: buffer 0x100..0x2FF (0x200 bytes) from device address 0x1F00 on a 0x2000-byte device
// leaves 0x100 bytes of device room, so count is 0x100 and cut is set.
ZoneSpan zone_span(const TargetZone& zone, std::uint32_t device_size) {
    ZoneSpan span;
    span.buffer_start = zone.buffer_start;
    span.device_start = zone.device_start;
    span.device_last = device_size - 1;
    // An empty zone or one starting outside the buffer returns count 0 with cut false, with
    // device_last still filled in.
    if (zone.buffer_end < zone.buffer_start || zone.buffer_start >= kBufferSize) return span;
    // 64-bit: a zone of the whole 4 GB address space must not wrap to nothing.
    const std::uint64_t zone_bytes = std::uint64_t{zone.buffer_end} - zone.buffer_start + 1;
    const std::uint64_t device_room =
        zone.device_start < device_size ? device_size - zone.device_start : 0;
    const std::uint64_t buffer_room = kBufferSize - zone.buffer_start;
    span.cut = zone_bytes > device_room;
    span.count = static_cast<std::uint32_t>(std::min({zone_bytes, device_room, buffer_room}));
    return span;
}

ZoneSpan zone_span(const Programmer& p) { return zone_span(p.zone, current_type(p.settings).size); }

unsigned working_sockets(const Programmer& p) {
    // The minimum keeps every index below `working` inside results.
    return std::min<unsigned>(p.sockets.working_count, static_cast<unsigned>(p.results.size()));
}

void clear_failed(SocketResults& results, unsigned working) {
    for (unsigned i = 0; i < working; ++i) results[i].failed = 0;
}

bool all_failed(const SocketResults& results, unsigned working) {
    for (unsigned i = 0; i < working; ++i)
        if (!results[i].failed) return false;
    return true;
}

bool any_failed(const SocketResults& results, unsigned working) {
    for (unsigned i = 0; i < working; ++i)
        if (results[i].failed) return true;
    return false;
}

}  // namespace control
