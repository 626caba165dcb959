#pragma once
// The device families and types the programmer handles: constant data, one row per type.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "control/card/program_algorithm.h"
#include "control/core/selection.h"

namespace control {

struct DeviceType {
    std::string_view name;
    std::uint32_t size;       // bytes
    std::uint16_t vpp_select; // row of VoltageName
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
