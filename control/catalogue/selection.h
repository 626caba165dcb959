#pragma once
// What the operator has chosen: the family, its type and algorithm, and the sockets in use.

#include <array>
#include <cstdint>

#include "control/catalogue/device_catalogue.h"

namespace control {

struct Settings {
    std::uint16_t io_base = 0x2A0;
    Prefix prefix = 0;
    std::array<std::uint16_t, kFamilyCount> type_index{6, 0, 2};
    std::array<std::uint16_t, kFamilyCount> algorithm{ALGO_INTL, ALGO_INTL, ALGO_NSCMOS};
};

struct SocketSet {
    std::uint16_t working_count = 4;  // sockets 1..working_count work
    std::uint16_t master = 0;         // 0-based
};

// Voltage row derived for each family.
using VppSelect = std::array<std::uint16_t, kFamilyCount>;

// The selected type row of the current family.
inline const DeviceType& current_type(const Settings& s) {
    return TypeTable(s.prefix)[s.type_index[s.prefix]];
}
inline std::uint16_t current_algorithm(const Settings& s) { return s.algorithm[s.prefix]; }

}  // namespace control
