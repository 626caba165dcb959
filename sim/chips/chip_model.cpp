/*
 * Holds the fixed tables of the simulated parts: a pin map per pinout, the Vpp classes and the
 * programming technologies. The constexpr helper model() combines these into the kModels
 * catalogue. The lookups search that catalogue: by model name or by family and type text for an
 * operator's input, and by family index and row for callers holding those numbers. pin_rating_mv
 * picks a rating from the model by the pin's role.
 */
#include "sim/chips/chip_model.h"

#include <cctype>

namespace sim {

namespace {

// Nanoseconds per millisecond and per microsecond, so 45 * kMs is 45,000,000 ns.
constexpr std::uint32_t kMs = 1000000;
constexpr std::uint32_t kUs = 1000;

// Low address byte on pins 10 to 3 of the 28-pin parts, 8 to 1 of the 24-pin ones.
constexpr std::array<std::uint8_t, 16> kAddress24 = {8, 7, 6, 5, 4, 3, 2, 1, 23, 22, 19, 21};
// Index k holds the pin of Dk.
constexpr std::array<std::uint8_t, 8> kData24 = {9, 10, 11, 13, 14, 15, 16, 17};
constexpr std::array<std::uint8_t, 16> kAddress28 = {10, 9, 8, 7, 6, 5, 4, 3,
                                                     25, 24, 21, 23, 2, 26, 27, 1};
constexpr std::array<std::uint8_t, 8> kData28 = {11, 12, 13, 15, 16, 17, 18, 19};

// In the order of `Pinout`.
constexpr std::array<PinMap, 7> kPinMaps = {{
    {.package = 24, .address_lines = 11, .address = kAddress24, .data = kData24,
     .vcc = 24, .vpp = 21, .enable = 18, .oe = 20, .pulse = 18, .pulse_active_high = true,
     .pulse_name = "CE/PGM (pin 18) high", .verify_by_oe_under_vpp = false},
    {.package = 24, .address_lines = 11, .address = kAddress24, .data = kData24,
     .vcc = 24, .vpp = 21, .enable = 18, .oe = 20, .pulse = 18, .pulse_active_high = false,
     .pulse_name = "CE/PGM (pin 18) low", .verify_by_oe_under_vpp = false},
    {.package = 24, .address_lines = 12, .address = kAddress24, .data = kData24,
     .vcc = 24, .vpp = 20, .enable = 18, .oe = 20, .pulse = 18, .pulse_active_high = false,
     .pulse_name = "CE (pin 18) low", .verify_by_oe_under_vpp = false},
    {.package = 28, .address_lines = 14, .address = kAddress28, .data = kData28,
     .vcc = 28, .vpp = 1, .enable = 20, .oe = 22, .pulse = 27, .pulse_active_high = false,
     .pulse_name = "PGM (pin 27) low", .verify_by_oe_under_vpp = false},
    {.package = 28, .address_lines = 15, .address = kAddress28, .data = kData28,
     .vcc = 28, .vpp = 1, .enable = 20, .oe = 22, .pulse = 20, .pulse_active_high = false,
     .pulse_name = "CE (pin 20) low", .verify_by_oe_under_vpp = true},
    {.package = 28, .address_lines = 14, .address = kAddress28, .data = kData28,
     .vcc = 28, .vpp = 1, .enable = 20, .oe = 22, .pulse = 20, .pulse_active_high = false,
     .pulse_name = "CE (pin 20) low", .verify_by_oe_under_vpp = true},
    {.package = 28, .address_lines = 16, .address = kAddress28, .data = kData28,
     .vcc = 28, .vpp = 22, .enable = 20, .oe = 22, .pulse = 20, .pulse_active_high = false,
     .pulse_name = "CE (pin 20) low", .verify_by_oe_under_vpp = false},
}};

struct VppClass {
    std::string_view name;
    VoltageRange window;        // for standard and intelligent pulses
    VoltageRange quick_window;  // for quick pulses
    std::uint16_t rating_mv;
};

// The window each class programs in: nominal +-1 V at 25 V, +-0.5 V at 21 V; the 12.5 V parts
// take 12.5 +-0.3 V with standard and intelligent pulses and 12.75 +-0.25 V with quick ones;
// the CMOS parts of the NMC27C family take 13.0 +-0.25 V or 12.5 +-0.3 V. The rating is the
// datasheet's absolute maximum on Vpp.
constexpr VppClass k25V{"25V", {24000, 26000}, {24000, 26000}, 26500};
constexpr VppClass k21V{"21V", {20500, 21500}, {20500, 21500}, 22000};
// This class alone has a quick window that differs from its standard one, so its program modes get
// different Vpp windows by pulse kind.
constexpr VppClass k12V5{"12.5V", {12200, 12800}, {12500, 13000}, 14000};
constexpr VppClass kNs13V{"13.0V", {12750, 13250}, {12750, 13250}, 14000};
constexpr VppClass kNs12V5{"12.5V", {12200, 12800}, {12200, 12800}, 14000};

enum class PulseKind : std::uint8_t { Standard, Intelligent, Quick };

struct TechMode {
    VoltageRange vcc;
    std::uint32_t min_pulse_ns;
    PulseKind kind;
};

// Only the first mode_count entries of `modes` are used.
struct Technology {
    VoltageRange read_vcc;
    std::array<TechMode, ChipModel::kMaxModes> modes;
    int mode_count;
    std::uint16_t signal_rating_mv;
    std::uint16_t a9_rating_mv;
};

// NMOS parts read at 5 V +-5% and take standard 50 ms pulses (45 ms at least) at that Vcc; the
// later ones also take intelligent 1 ms pulses at 6.0 +-0.25 V. CMOS parts read at 5 V +-10%
// and also take quick 100 us pulses at 6.25 +-0.25 V. The NMC27C parts program only fast, at
// 6.25 +-0.25 V. Signal pins are rated about 1 V above Vcc, Vcc itself 7 V; the parts with an
// identifier mode take 13.5 V (the NMC27C parts 14 V) on A9.
constexpr VoltageRange kVcc5Percent{4750, 5250};
constexpr VoltageRange kVcc10Percent{4500, 5500};
constexpr std::uint16_t kVccRatingMv = 7000;
// The minimum pulses sit just under the nominal ones: 45 of 50 ms, 950 of 1000 us, 95 of 100 us,
// all in nanoseconds.
constexpr TechMode kStandard{kVcc5Percent, 45 * kMs, PulseKind::Standard};
constexpr TechMode kIntelligent{{5750, 6250}, 950 * kUs, PulseKind::Intelligent};
constexpr TechMode kQuick{{6000, 6500}, 95 * kUs, PulseKind::Quick};
// A9's rating equals the signal rating here, since these parts have no identifier mode.
constexpr Technology kNmosStandard{kVcc5Percent, {kStandard}, 1, 6000, 6000};
constexpr Technology kNmosIntelligent{kVcc5Percent, {kStandard, kIntelligent}, 2, 6000, 13500};
constexpr Technology kCmos{kVcc10Percent, {kStandard, kIntelligent, kQuick}, 3, 6500, 13500};
constexpr Technology kNsCmos{kVcc10Percent, {kQuick}, 1, 6500, 14000};

// Builds one program mode per technology mode, taking the quick window for quick pulses. It also
// widens `any_vpp` to span every window. For example, the 2764A (12.5 V, CMOS) gets 12200 to 12800
// mV for its standard and intelligent modes and 12500 to 13000 mV for quick, so its vpp becomes
// 12200 to 13000 mV.
constexpr ChipModel model(std::string_view name, int family, int row, std::string_view type,
                          std::uint32_t size, Pinout pinout, const VppClass& vpp,
                          const Technology& tech, bool latch = false) {
    constexpr std::array<std::string_view, 3> kFamilies = {"27/27C", "87C", "NMC27C"};
    std::array<ProgramMode, ChipModel::kMaxModes> modes{};
    // The range starts inverted, so the first window sets both bounds.
    VoltageRange any_vpp{UINT16_MAX, 0};
    for (int m = 0; m < tech.mode_count; ++m) {
        const TechMode& t = tech.modes[m];
        const VoltageRange window = t.kind == PulseKind::Quick ? vpp.quick_window : vpp.window;
        modes[m] = ProgramMode{t.vcc, window, t.min_pulse_ns};
        any_vpp.min_mv = window.min_mv < any_vpp.min_mv ? window.min_mv : any_vpp.min_mv;
        any_vpp.max_mv = window.max_mv > any_vpp.max_mv ? window.max_mv : any_vpp.max_mv;
    }
    return ChipModel{.name = name,
                     .family_index = family,
                     .family = kFamilies[family],
                     .type_row = row,
                     .type = type,
                     .size = size,
                     .pinout = pinout,
                     .vpp_name = vpp.name,
                     .vpp = any_vpp,
                     .ratings = {.signal_mv = tech.signal_rating_mv,
                                 .vcc_mv = kVccRatingMv,
                                 .vpp_mv = vpp.rating_mv,
                                 .a9_mv = tech.a9_rating_mv},
                     .read_vcc = tech.read_vcc,
                     .modes = modes,
                     .mode_count = tech.mode_count,
                     .address_latch = latch};
}

using enum Pinout;

// `family` picks the family's text from kFamilies. `row` numbers each family from 0 and is what
// find_chip_model(family, row) matches. Types repeat across families and even within one: two
// NMC27C parts are x64.
const std::array<ChipModel, 25> kModels = {{
    model("2716", 0, 0, "x16", 0x0800, CePgm24, k25V, kNmosStandard),
    model("2716B", 0, 1, "x16B", 0x0800, CePgmLow24, k12V5, kCmos),
    model("2732", 0, 2, "x32", 0x1000, OeVpp24, k25V, kNmosStandard),
    model("2732A", 0, 3, "x32A", 0x1000, OeVpp24, k21V, kNmosStandard),
    model("2732B", 0, 4, "x32B", 0x1000, OeVpp24, k12V5, kCmos),
    model("2764", 0, 5, "x64", 0x2000, Pgm28, k21V, kNmosIntelligent),
    model("2764A", 0, 6, "x64A", 0x2000, Pgm28, k12V5, kCmos),
    model("27128", 0, 7, "x128", 0x4000, Pgm28, k21V, kNmosIntelligent),
    model("27128A", 0, 8, "x128A", 0x4000, Pgm28, k12V5, kCmos),
    model("27256", 0, 9, "x256", 0x8000, Ce28, k12V5, kCmos),
    model("27256HV", 0, 10, "x256HV", 0x8000, Ce28, k21V, kNmosIntelligent),
    model("27512", 0, 11, "x512", 0x10000, OeVpp28, k12V5, kCmos),
    model("27512HV", 0, 12, "x512HV", 0x10000, OeVpp28, k21V, kNmosIntelligent),
    model("87C64", 1, 0, "x64", 0x2000, Pgm28, k12V5, kCmos, true),
    model("87C257", 1, 1, "x256", 0x8000, Ce28, k12V5, kCmos, true),
    model("NMC27C16B", 2, 0, "x16B", 0x0800, CePgmLow24, kNs13V, kNsCmos),
    model("NMC27C32B", 2, 1, "x32B", 0x1000, OeVpp24, kNs13V, kNsCmos),
    model("NMC27C64", 2, 2, "x64", 0x2000, Pgm28, kNs13V, kNsCmos),
    model("NMC27C128", 2, 3, "x128", 0x4000, Pgm28, kNs13V, kNsCmos),
    model("NMC27CP128", 2, 4, "xCP128", 0x4000, Ce28Cp, kNs13V, kNsCmos),
    model("NMC27C256", 2, 5, "x256", 0x8000, Ce28, kNs13V, kNsCmos),
    model("NMC27C256B", 2, 6, "x256B", 0x8000, Ce28, kNs12V5, kNsCmos),
    model("NMC27C512", 2, 7, "x512", 0x10000, OeVpp28, kNs13V, kNsCmos),
    model("NMC27C512A", 2, 8, "x512A", 0x10000, OeVpp28, kNs12V5, kNsCmos),
    model("NMC27C64-12.5", 2, 9, "x64", 0x2000, Pgm28, kNs12V5, kNsCmos),
}};

// Case-insensitive, byte by byte, after the cast to unsigned char that toupper requires.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::uint16_t ChipModel::pin_rating_mv(int pin) const {
    const PinMap& map = pins();
    if (pin == map.vpp) return ratings.vpp_mv;
    if (pin == map.vcc) return ratings.vcc_mv;
    if (pin == map.address[9]) return ratings.a9_mv;
    return ratings.signal_mv;
}

const PinMap& pin_map(Pinout pinout) {
    return kPinMaps[static_cast<std::size_t>(pinout)];
}

std::span<const ChipModel> chip_models() {
    return kModels;
}

// Tries a whole model name first. Otherwise it splits the text at its last space or tab into
// family and type. "87C x64" finds the 87C64. "NMC27C x64" matches both NMC27C64 and
// NMC27C64-12.5, and fails with "'NMC27C x64' is NMC27C64 (13.0V) or NMC27C64-12.5 (12.5V): name
// the model". `error` is written only when nullptr is returned.
const ChipModel* find_chip_model(std::string_view name, std::string& error) {
    name = trimmed(name);
    for (const ChipModel& m : kModels) {
        if (same_text(m.name, name)) return &m;
    }
    const std::size_t space = name.find_last_of(" \t");
    if (space != std::string_view::npos) {
        const std::string_view family = trimmed(name.substr(0, space));
        const std::string_view type = name.substr(space + 1);
        const ChipModel* found = nullptr;
        std::string candidates;
        int count = 0;
        for (const ChipModel& m : kModels) {
            if (!same_text(m.family, family) || !same_text(m.type, type)) continue;
            if (count++) candidates += " or ";
            candidates.append(m.name).append(" (").append(m.vpp_name).append(")");
            found = &m;
        }
        if (count > 1) {
            std::string message = "'";
            message.append(name).append("' is ").append(candidates).append(": name the model");
            error = std::move(message);
            return nullptr;
        }
        // Exactly one match. No match falls through to the unknown-model message, as does a name
        // without a space.
        if (found) return found;
    }
    std::string message = "unknown chip model '";
    message.append(name).append("' (eprom-sim models lists them)");
    error = std::move(message);
    return nullptr;
}

const ChipModel* find_chip_model(int family_index, int type_row) {
    for (const ChipModel& m : kModels) {
        // Returns the first match by linear search, or nullptr when no model has that pair.
        if (m.family_index == family_index && m.type_row == type_row) return &m;
    }
    return nullptr;
}

const ChipModel& default_chip_model() {
    // The seventh entry, the 2764A.
    return kModels[6];
}

}  // namespace sim
