#pragma once
// The device families and types the programmer handles: constant data, one row per type.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "control/card/program_algorithm.h"
#include "control/core/selection.h"

namespace control {

// A set of ProgramAlgorithm values: bit n stands for algorithm n.
using AlgorithmSet = std::uint8_t;
constexpr AlgorithmSet algorithm_bit(std::uint16_t algorithm) {
    return static_cast<AlgorithmSet>(1u << algorithm);
}

struct DeviceType {
    std::string_view name;
    std::uint32_t size;       // bytes
    std::uint16_t vpp_select; // row of VoltageName
    // The algorithms the type's chips are made for, by their datasheets. Another one may be
    // chosen, but the chips may then not program.
    AlgorithmSet made_for;
};

// Family names, as the status panel and the family menu show them.
extern const std::array<std::string_view, kFamilyCount> PrefixName;
// The type rows of a family.
std::span<const DeviceType> TypeTable(Prefix family);

extern const std::array<std::string_view, 4> VoltageName;
// Name of an algorithm value ("NORMAL", "INTL", "QUICK", "INTR", "NSCMOS"); "" for others.
std::string_view AlgorithmName(std::uint16_t algorithm);

// The selected type row of the current family.
inline const DeviceType& current_type(const Settings& s) {
    return TypeTable(s.prefix)[s.type_index[s.prefix]];
}

// Socket wiring class 0-5 that follows from a device size (2 KB ... 64 KB).
unsigned SocketClass(std::uint32_t size);

}  // namespace control
