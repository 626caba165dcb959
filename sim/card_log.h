#pragma once
// What the simulated card records: port accesses, pin changes and hazards, each with its
// virtual time in nanoseconds.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/pins.h"

namespace sim {

enum class Access : std::uint8_t { Write, Read };

enum class AccessNote : std::uint8_t {
    None,
    Unanswered,   // a port outside the card's five: nothing answers
    BadModeWord,  // a mode word other than 0x81 and 0x83 (a fault of the program)
};

struct PortAccess {
    std::uint64_t time_ns = 0;
    std::uint16_t port = 0;
    std::uint8_t value = 0;  // written, or read back
    Access access = Access::Write;
    AccessNote note = AccessNote::None;

    bool operator==(const PortAccess&) const = default;
};

// One pin of one socket changing level. Sockets are indexed from 0.
struct PinChange {
    std::uint64_t time_ns = 0;
    std::uint8_t socket = 0;
    std::uint8_t pin = 0;
    PinLevel level;
};

// A stretch of time during which a pin was at its active level.
struct Pulse {
    std::uint64_t start_ns = 0;
    std::uint64_t width_ns = 0;

    bool operator==(const Pulse&) const = default;
};

// A rule of the device's datasheet around a program pulse that the card's signals broke.
enum class PulseRule : std::uint8_t {
    VppSetup,      // Vpp (or OE/Vpp) not stable long enough before the pulse
    OeSetup,       // OE not high long enough before the pulse
    DataSetup,     // the data not stable long enough before the pulse
    VppHold,       // Vpp (or OE/Vpp) changed too soon after the pulse
    OeHold,        // OE changed too soon after the pulse
    DataHold,      // the data changed too soon after the pulse
    FloatingData,  // a pulse with nobody driving the data bus: it programs nothing
};

// What a device noticed about one of its program pulses. `measured_ns` against `min_ns` for the
// setup and hold times; the pulse's width for a floating bus.
struct PulseNote {
    std::uint64_t time_ns = 0;  // the start (setup, floating data) or the end (hold) of the pulse
    PulseRule rule = PulseRule::FloatingData;
    int pin = 0;  // the device's own pin of the signal (a data pin: D0's)
    std::uint64_t measured_ns = 0;
    std::uint64_t min_ns = 0;

    bool operator==(const PulseNote&) const = default;
};

enum class HazardKind : std::uint8_t {
    VppWithoutVcc,     // Vpp reaches a device while its own Vcc pin has no supply
    OverVoltage,       // a pin carries more than it is rated for
    BusContention,     // the card drives the data bus while the device drives it too
    SocketContention,  // two devices drive the data bus at once
    PulseTiming,       // the device noticed a broken rule around a program pulse (`note`)
};

// Recorded when a hazard begins; `socket` is the device it threatens (index from 0).
struct Hazard {
    std::uint64_t time_ns = 0;
    int socket = 0;
    HazardKind kind = HazardKind::VppWithoutVcc;
    std::uint16_t mv = 0;         // OverVoltage: the pin's voltage
    std::uint16_t rating_mv = 0;  // OverVoltage: the pin's rating
    int pin = 0;                  // OverVoltage: the device's own pin number
    PulseNote note;               // PulseTiming
};

// Vpp on pin 22 of a socket that is not selected, above the rating of the device's pin there:
// the card's wiring imposes it, so it is counted apart from the hazards.
struct CardStress {
    std::uint64_t time_ns = 0;
    int socket = 0;
    int pin = 0;  // the device's own pin number
    std::uint16_t mv = 0;
    std::uint16_t rating_mv = 0;
};

// One line each, for test failure messages, e.g.
// "0.002004 s socket 2 pin 1: 25.00 V on a pin rated for 14.00 V".
std::string describe(const PortAccess& access);
std::string describe(const Hazard& hazard);
std::string describe(const std::vector<Hazard>& hazards);
std::string describe(const PulseNote& note);
std::string describe(const CardStress& stress);

// Pulses in a pin's history (its changes in order of time): stretches at the active level
// (low when `active_low`, else high). A history that starts active counts its first pulse from
// its first entry; a pulse still running at the end is left out.
std::vector<Pulse> pulses_of(const std::vector<PinChange>& history, bool active_low);

}  // namespace sim
