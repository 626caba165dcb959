#include "control/core/target_zone.h"

#include <algorithm>

namespace control {

void compute_zone_checksum(TargetZone& zone, std::span<const std::uint8_t> buffer) {
    std::uint16_t sum = 0;
    // 64-bit so that an end of 0xFFFFFFFF cannot wrap the bound to nothing.
    const std::uint64_t stop =
        std::min<std::uint64_t>(std::uint64_t{zone.buffer_end} + 1, buffer.size());
    for (std::uint64_t address = zone.buffer_start; address < stop; ++address)
        sum = static_cast<std::uint16_t>(sum + buffer[address]);
    zone.checksum = sum;
}

}  // namespace control
