#pragma once
// Programming algorithms, as stored per device family. The card cycles take their pulse width
// from it.

#include <cstdint>

namespace control {

enum ProgramAlgorithm : std::uint16_t {
    ALGO_NORMAL = 0,
    ALGO_INTL = 1,
    ALGO_QUICK = 2,
    ALGO_INTR = 3,
    ALGO_NSCMOS = 6,
};

}  // namespace control
