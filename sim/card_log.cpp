/*
 * Renders the card's records as one-line texts for test messages, and cuts a pin's history into
 * pulses. Times print as seconds with six decimals from nanoseconds, voltages as volts with two
 * decimals from millivolts, and pulse measures as microseconds with one decimal. describe(Hazard)
 * reuses describe(PulseNote) for pulse-timing hazards, and the vector form joins the hazard lines
 * with newlines.
 */
#include "sim/card_log.h"

#include <cstdio>

namespace sim {

namespace {

std::string time_text(std::uint64_t ns) {
    char text[32];
    // For example, 2004000 ns prints as "0.002004 s".
    std::snprintf(text, sizeof text, "%.6f s", static_cast<double>(ns) / 1e9);
    return text;
}

std::string volts(std::uint16_t mv) {
    char text[16];
    // For example, 25000 mV prints as "25.00 V".
    std::snprintf(text, sizeof text, "%.2f V", mv / 1000.0);
    return text;
}

std::string microseconds(std::uint64_t ns) {
    char text[32];
    // For example, 95000 ns prints as "95.0 us".
    std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(ns) / 1e3);
    return text;
}

}  // namespace

std::string describe(const PortAccess& access) {
    char text[64];
    std::snprintf(text, sizeof text, " %s port 0x%X value 0x%02X",
                  access.access == Access::Write ? "write" : "read", access.port, access.value);
    std::string line = time_text(access.time_ns) + text;
    if (access.note == AccessNote::Unanswered) line += " (not answered)";
    if (access.note == AccessNote::BadModeWord) line += " (fault: mode word not 0x81 or 0x83)";
    return line;
}

std::string describe(const PulseNote& note) {
    // Indexed by the PulseRule value. The three setup rules and the three hold rules name the same
    // signals in the same order, so VppHold (3) finds "Vpp" again. FloatingData has no entry,
    // which is why it returns before the lookup.
    static const char* const kSignals[] = {"Vpp", "OE", "data", "Vpp", "OE", "data"};
    const auto rule = static_cast<std::size_t>(note.rule);
    const std::string pin = "pin " + std::to_string(note.pin);
    if (note.rule == PulseRule::FloatingData)
        return "a program pulse of " + microseconds(note.measured_ns) +
               " with the data bus floating (" + pin + ")";
    // Setup or hold follows the enum order: VppSetup, OeSetup and DataSetup come before the hold
    // rules.
    const char* what = note.rule <= PulseRule::DataSetup ? " setup " : " hold ";
    return std::string(kSignals[rule]) + what + microseconds(note.measured_ns) + " (" + pin +
           "), under its " + microseconds(note.min_ns);
}

std::string describe(const Hazard& hazard) {
    // Sockets are stored from 0 but printed from 1.
    std::string line = time_text(hazard.time_ns) + " socket " + std::to_string(hazard.socket + 1);
    switch (hazard.kind) {
        case HazardKind::VppWithoutVcc:
            return line + ": Vpp applied while its Vcc is off";
        case HazardKind::OverVoltage:
            return line + " pin " + std::to_string(hazard.pin) + ": " + volts(hazard.mv) +
                   " on a pin rated for " + volts(hazard.rating_mv);
        case HazardKind::BusContention:
            return line + ": the card and the device drive the data bus together";
        case HazardKind::SocketContention:
            return line + ": the device drives the data bus against another socket";
        case HazardKind::PulseTiming:
            return line + ": " + describe(hazard.note);
    }
    // Reached only for a kind outside the enumerators.
    return line;
}

std::string describe(const CardStress& stress) {
    return time_text(stress.time_ns) + " socket " + std::to_string(stress.socket + 1) + " pin " +
           std::to_string(stress.pin) + ": " + volts(stress.mv) + " on a pin rated for " +
           volts(stress.rating_mv) + " (the card's own stress)";
}

std::string describe(const std::vector<Hazard>& hazards) {
    if (hazards.empty()) return "no hazards";
    std::string text;
    for (const Hazard& hazard : hazards) text += describe(hazard) + "\n";
    return text;
}

// A repeated entry at the same level neither starts nor ends a pulse. For example, with
// active_low, low at 10, low at 20 and high at 50 give one pulse {10, 40}. Because `active` starts
// false, a history whose first entry is active starts its pulse there.
std::vector<Pulse> pulses_of(const std::vector<PinChange>& history, bool active_low) {
    std::vector<Pulse> pulses;
    bool active = false;
    std::uint64_t start = 0;
    for (const PinChange& change : history) {
        const bool now = active_low ? change.level.low() : change.level.high();
        if (now && !active) start = change.time_ns;
        if (!now && active) pulses.push_back(Pulse{start, change.time_ns - start});
        active = now;
    }
    return pulses;
}

}  // namespace sim
