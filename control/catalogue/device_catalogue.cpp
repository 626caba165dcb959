#include "control/catalogue/device_catalogue.h"

namespace control {

namespace {

// What the datasheets allow: the NMOS parts of 25 V and the 21 V 2732A take the standard 50 ms
// pulse alone; the later 21 V NMOS parts also the intelligent 1 ms one; the 12.5 V CMOS parts
// (and the 87C parts) also the quick 100 us one; the NMC27C parts only their own fast pulses.
constexpr AlgorithmSet kStandard = algorithm_bit(ALGO_NORMAL);
constexpr AlgorithmSet kIntelligent = kStandard | algorithm_bit(ALGO_INTL);
constexpr AlgorithmSet kCmos = kIntelligent | algorithm_bit(ALGO_QUICK);
constexpr AlgorithmSet kNsCmos = algorithm_bit(ALGO_NSCMOS);

// Voltage rows: 0 "12.5V", 1 "13.0V", 2 "21V", 3 "25V".
constexpr std::array<DeviceType, 13> kGeneralTypes{{
    {"x16", 0x0800, 3, kStandard},
    {"x16B", 0x0800, 0, kCmos},
    {"x32", 0x1000, 3, kStandard},
    {"x32A", 0x1000, 2, kStandard},
    {"x32B", 0x1000, 0, kCmos},
    {"x64", 0x2000, 2, kIntelligent},
    {"x64A", 0x2000, 0, kCmos},
    {"x128", 0x4000, 2, kIntelligent},
    {"x128A", 0x4000, 0, kCmos},
    {"x256", 0x8000, 0, kCmos},
    {"x256HV", 0x8000, 2, kIntelligent},
    {"x512", 0x10000, 0, kCmos},
    {"x512HV", 0x10000, 2, kIntelligent},
}};

constexpr std::array<DeviceType, 2> kAddressLatchedTypes{{
    {"x64", 0x2000, 0, kCmos},
    {"x256", 0x8000, 0, kCmos},
}};

constexpr std::array<DeviceType, 10> kNsCmosTypes{{
    {"x16B", 0x0800, 1, kNsCmos},
    {"x32B", 0x1000, 1, kNsCmos},
    {"x64", 0x2000, 1, kNsCmos},
    {"x128", 0x4000, 1, kNsCmos},
    {"xCP128", 0x4000, 1, kNsCmos},
    {"x256", 0x8000, 1, kNsCmos},
    {"x256B", 0x8000, 0, kNsCmos},
    {"x512", 0x10000, 1, kNsCmos},
    {"x512A", 0x10000, 0, kNsCmos},
    {"x64", 0x2000, 0, kNsCmos},
}};

}  // namespace

const std::array<std::string_view, kFamilyCount> PrefixName{"27/27C", "87C", "NMC27C"};
const std::array<std::string_view, 4> VoltageName{"12.5V", "13.0V", "21V", "25V"};

static_assert(TypeCount[0] == kGeneralTypes.size() && TypeCount[1] == kAddressLatchedTypes.size() &&
              TypeCount[2] == kNsCmosTypes.size());

std::span<const DeviceType> TypeTable(Prefix family) {
    switch (family) {
        case 0:
            return kGeneralTypes;
        case 1:
            return kAddressLatchedTypes;
        case 2:
            return kNsCmosTypes;
        default:
            return {};
    }
}

std::string_view AlgorithmName(std::uint16_t algorithm) {
    switch (algorithm) {
        case ALGO_NORMAL:
            return "NORMAL";
        case ALGO_INTL:
            return "INTL";
        case ALGO_QUICK:
            return "QUICK";
        case ALGO_INTR:
            return "INTR";
        case ALGO_NSCMOS:
            return "NSCMOS";
        default:
            return "";
    }
}

unsigned SocketClass(std::uint32_t size) {
    unsigned socket_class = 0;
    for (std::uint32_t s = 0x0800; s < size && socket_class < 5; s <<= 1) ++socket_class;
    return socket_class;
}

}  // namespace control
