/*
 * Matches menu text against the catalogue tables without regard to case, and builds the names that
 * lead back to each row. find_device splits "FAMILY/TYPE[/VOLTAGE]" and scans type rows in order,
 * so the first matching row wins. device_name adds the voltage exactly when an earlier row shares
 * the name, which keeps the two functions round-tripping.
 */
#include "control/catalogue/device_lookup.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace control {

namespace {

constexpr std::array<std::uint16_t, 3> kGeneralAlgorithms{ALGO_NORMAL, ALGO_INTL, ALGO_QUICK};
constexpr std::array<std::uint16_t, 1> kNsCmosAlgorithms{ALGO_NSCMOS};
constexpr std::array<std::uint16_t, 5> kAllAlgorithms{ALGO_NORMAL, ALGO_INTL, ALGO_QUICK, ALGO_INTR,
                                                      ALGO_NSCMOS};

bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// "12.5V" also answers to "12.5" and "12.5v".
bool same_voltage(std::string_view asked, std::string_view voltage) {
    if (same_text(asked, voltage)) return true;
    // Strips the table voltage's last character, its "V", so "13.0" matches "13.0V"; "13" does
    // not, since the whole text must match.
    return same_text(asked, voltage.substr(0, voltage.size() - 1));
}

}  // namespace

std::optional<DeviceChoice> find_device(std::string_view text) {
    for (Prefix family = 0; family < kFamilyCount; ++family) {
        const std::string_view family_name = PrefixName[family];
        // The size check keeps the index after the family name in range; "27/27C/x16" matches
        // family 0 because the slash inside the name is compared as part of it.
        if (text.size() <= family_name.size() || text[family_name.size()] != '/' ||
            !same_text(text.substr(0, family_name.size()), family_name))
            continue;
        std::string_view type = text.substr(family_name.size() + 1);
        std::string_view voltage;
        // Only the first slash after the type splits off the voltage: "NMC27C/x64/12.5V" gives
        // type "x64" and voltage "12.5V".
        if (const auto slash = type.find('/'); slash != std::string_view::npos) {
            voltage = type.substr(slash + 1);
            type = type.substr(0, slash);
        }
        const std::span<const DeviceType> types = TypeTable(family);
        for (std::uint16_t row = 0; row < types.size(); ++row) {
            if (!same_text(type, types[row].name)) continue;
            // With no voltage, "NMC27C/x64" stops at row 2 (13.0V); with "12.5V", row 2 is skipped
            // and row 9 is returned.
            if (!voltage.empty() && !same_voltage(voltage, VoltageName[types[row].vpp_select]))
                continue;
            return DeviceChoice{family, row};
        }
    }
    return std::nullopt;
}

std::string device_name(Prefix family, std::uint16_t type_row) {
    const std::span<const DeviceType> types = TypeTable(family);
    std::string name = std::string(PrefixName[family]) + "/" + std::string(types[type_row].name);
    // A later row with the name of an earlier one is named with its voltage.
    const auto first = std::find_if(types.begin(), types.end(), [&](const DeviceType& t) {
        return t.name == types[type_row].name;
    });
    // Row 9 of family 2 becomes "NMC27C/x64/12.5V" because row 2 has the same name; row 2 keeps
    // the plain name.
    if (first != types.begin() + type_row)
        name += "/" + std::string(VoltageName[types[type_row].vpp_select]);
    return name;
}

std::optional<std::uint16_t> find_algorithm(std::string_view name) {
    for (std::uint16_t algorithm : kAllAlgorithms)
        if (same_text(name, AlgorithmName(algorithm))) return algorithm;
    return std::nullopt;
}

std::span<const std::uint16_t> family_algorithms(Prefix family) {
    // Every family other than 2, including out-of-range values, gets the three general algorithms,
    // without INTR.
    if (family == 2) return kNsCmosAlgorithms;
    return kGeneralAlgorithms;
}

std::vector<std::uint16_t> made_for_algorithms(const DeviceType& type) {
    std::vector<std::uint16_t> algorithms;
    for (std::uint16_t algorithm : kAllAlgorithms)
        if (made_for(type, algorithm)) algorithms.push_back(algorithm);
    return algorithms;
}

bool made_for(const DeviceType& type, std::uint16_t algorithm) {
    // The bound keeps the shift within the eight bits of AlgorithmSet; algorithm 6 (NSCMOS) tests
    // bit 0x40.
    return algorithm < 8 && (type.made_for & algorithm_bit(algorithm)) != 0;
}

std::string made_for_names(const DeviceType& type, std::string_view separator) {
    std::string names;
    for (std::uint16_t algorithm : made_for_algorithms(type)) {
        if (!names.empty()) names += separator;
        names += AlgorithmName(algorithm);
    }
    return names;
}

bool family_allows(Prefix family, std::uint16_t algorithm) {
    const auto allowed = family_algorithms(family);
    return std::find(allowed.begin(), allowed.end(), algorithm) != allowed.end();
}

}  // namespace control
