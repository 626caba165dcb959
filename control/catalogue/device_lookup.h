#pragma once
// The catalogue looked up by the names the menus show: a family and type such as "27/27C/x512"
// or "NMC27C/x64", and the algorithms by name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/catalogue/device_catalogue.h"

namespace control {

struct DeviceChoice {
    Prefix family = 0;
    std::uint16_t type_row = 0;
};

// "FAMILY/TYPE" in either case. Where a family lists one type name twice (NMC27C x64 at 13.0V
// and 12.5V), the name alone is the first row and "FAMILY/TYPE/VOLTAGE" picks by voltage.
std::optional<DeviceChoice> find_device(std::string_view text);
// The name that `find_device` takes back to this very row.
std::string device_name(Prefix family, std::uint16_t type_row);

// An algorithm by its name, in either case.
std::optional<std::uint16_t> find_algorithm(std::string_view name);
// The algorithms a family may be programmed with: NORMAL, INTL and QUICK, or NSCMOS alone.
std::span<const std::uint16_t> family_algorithms(Prefix family);
bool family_allows(Prefix family, std::uint16_t algorithm);

// The algorithms a type's chips are made for, in the order of their values.
std::vector<std::uint16_t> made_for_algorithms(const DeviceType& type);
bool made_for(const DeviceType& type, std::uint16_t algorithm);
// Their names joined by `separator`: "NORMAL/INTL".
std::string made_for_names(const DeviceType& type, std::string_view separator);

}  // namespace control
