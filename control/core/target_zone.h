#pragma once
// The stretch of the buffer that device operations work on, and the device address it maps to.

#include <cstdint>
#include <span>

namespace control {

struct TargetZone {
    std::uint32_t buffer_start = 0;
    std::uint32_t buffer_end = 0;  // inclusive
    std::uint32_t device_start = 0;
    std::uint32_t device_end = 0;
    std::uint16_t checksum = 0;
};

// Sets `checksum` to the 16-bit sum of the buffer bytes buffer_start..buffer_end; a zone that
// ends below its start sums nothing. Addresses beyond the buffer add nothing.
void compute_zone_checksum(TargetZone& zone, std::span<const std::uint8_t> buffer);

}  // namespace control
