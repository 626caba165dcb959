#pragma once
// What the operator has chosen: the family, its type and algorithm, and the sockets in use.

#include <array>
#include <cstdint>

#include "control/card/program_algorithm.h"

namespace control {

using Prefix = std::uint16_t;  // device family 0..2
constexpr std::size_t kFamilyCount = 3;
// The number of type rows of each family; the catalogue holds the rows themselves.
constexpr std::array<std::uint16_t, kFamilyCount> TypeCount{13, 2, 10};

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

inline std::uint16_t current_algorithm(const Settings& s) { return s.algorithm[s.prefix]; }

}  // namespace control
