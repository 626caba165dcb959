#pragma once
// The stretch of the buffer that device operations work on, and the device address it maps to.

#include <cstdint>

namespace control {

struct TargetZone {
    std::uint32_t buffer_start = 0;
    std::uint32_t buffer_end = 0;  // inclusive
    std::uint32_t device_start = 0;
    std::uint32_t device_end = 0;
    std::uint16_t checksum = 0;
};

}  // namespace control
