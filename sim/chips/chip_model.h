#pragma once
// The chip models of the simulated head, one for each device type the programmer offers. Each
// states what the device's datasheet states: its pinout, the Vpp it programs with, the Vcc it
// reads and programs at, its program pulse and the shortest pulse that takes.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sim {

// The datasheet pinouts the models use, in device pin numbers.
enum class Pinout : std::uint8_t {
    CePgm24,     // 24 pins: Vpp on 21, OE on 20, CE/PGM (18) pulsed high to program
    CePgmLow24,  // 24 pins: Vpp on 21, OE on 20, CE/PGM (18) pulsed low to program (CMOS B parts)
    OeVpp24,  // 24 pins: OE/Vpp on 20, A11 on 21, CE (18) pulsed low to program
    Pgm28,    // 28 pins: Vpp on 1, A13 on 26, PGM (27) pulsed low while CE (20) is low
    Ce28,     // 28 pins: Vpp on 1, A14 on 27, CE (20) pulsed low to program
    Ce28Cp,   // 28 pins, 16 KB: Vpp on 1, A13 on 26, pin 27 unused, CE (20) pulsed low
    OeVpp28,  // 28 pins: A15 on 1, OE/Vpp on 22, CE (20) pulsed low to program
};

struct PinMap {
    int package;                           // 24 or 28
    int address_lines;                     // A0 up to A(address_lines - 1)
    std::array<std::uint8_t, 16> address;  // the pin of A0, A1, ...
    std::array<std::uint8_t, 8> data;      // the pin of D0 to D7
    std::uint8_t vcc;
    std::uint8_t vpp;     // where the programming voltage goes (OE's pin on OE/Vpp parts)
    std::uint8_t enable;  // CE: low to read
    std::uint8_t oe;      // low to read, high to program
    std::uint8_t pulse;   // the program pulse; the same as `enable` on most parts
    bool pulse_active_high;
    std::string_view pulse_name;  // e.g. "PGM (pin 27) low"
    // Program verify of the CE-pulsed parts: while Vpp is applied, OE low alone (CE high)
    // enables the outputs.
    bool verify_by_oe_under_vpp;
};

const PinMap& pin_map(Pinout pinout);

struct VoltageRange {
    std::uint16_t min_mv = 0;
    std::uint16_t max_mv = 0;

    bool holds(std::uint16_t mv) const { return mv >= min_mv && mv <= max_mv; }
};

// One way the datasheet allows the device to be programmed: Vcc in `vcc`, Vpp in `vpp`, program
// pulses of at least `min_pulse_ns`.
struct ProgramMode {
    VoltageRange vcc;
    VoltageRange vpp;
    std::uint32_t min_pulse_ns = 0;
};

// The absolute maximum ratings of the datasheet, by the role of the pin.
struct PinRatings {
    std::uint16_t signal_mv;  // address, data and control inputs, and the outputs
    std::uint16_t vcc_mv;
    std::uint16_t vpp_mv;  // the Vpp pin, or the OE/Vpp pin that carries it
    std::uint16_t a9_mv;   // A9, raised for the identifier mode on the parts that have one
};

// Setup and hold times around a program pulse: Vpp (or OE/Vpp), OE and the data must be stable
// this long before the pulse starts and after it ends.
constexpr std::uint32_t kSetupHoldNs = 2000;

struct ChipModel {
    static constexpr int kMaxModes = 3;

    std::string_view name;    // e.g. "2764A"
    int family_index;         // the programmer's device family: 0 "27/27C", 1 "87C", 2 "NMC27C"
    std::string_view family;  // ... by name
    int type_row;             // the row of the family's type table
    std::string_view type;    // e.g. "x64A"
    std::uint32_t size;       // bytes
    Pinout pinout;
    std::string_view vpp_name;  // the nominal programming voltage, e.g. "12.5V"
    VoltageRange vpp;           // Vpp that any of its modes programs with
    PinRatings ratings;
    VoltageRange read_vcc;  // Vcc at which it reads (it also reads, to verify, in any mode)
    std::array<ProgramMode, kMaxModes> modes;
    int mode_count;
    bool address_latch;  // addresses latched at the falling edge of CE (ALE/CE)

    const PinMap& pins() const { return pin_map(pinout); }
    std::span<const ProgramMode> program_modes() const {
        return {modes.data(), static_cast<std::size_t>(mode_count)};
    }
    // The rating of a pin (1 to the package's pin count).
    std::uint16_t pin_rating_mv(int pin) const;
};

// Every model, in the order of the programmer's families and type tables.
std::span<const ChipModel> chip_models();

// A model by its name (e.g. "27C64" style names such as "2764A") or by family and type in one
// text (e.g. "27/27C x64A"), letters in either case. nullptr and `error` when there is none, or
// when a family and type stand for more than one model.
const ChipModel* find_chip_model(std::string_view name, std::string& error);

// The model for a row of a family's type table, or nullptr.
const ChipModel* find_chip_model(int family_index, int type_row);

// The model a fresh head holds in every socket.
const ChipModel& default_chip_model();

}  // namespace sim
