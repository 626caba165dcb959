/*
 * Streams the simulated card's signals into a VCD file as the card reports its changes. The
 * constructor declares a card scope and one scope per socket, writes the levels the card holds
 * now, begins the file at `start_ns`, and only then registers itself as the card's observer.
 * Registering last means no callback reaches a trace whose signals are still undeclared; the
 * destructor unregisters. Each callback moves the writer to the event's time and hands the card's
 * address counter to the zone gate. It then either resamples every signal or fires a single event.
 */
#include "sim/trace/pin_trace.h"

#include <cstdio>
#include <string>

namespace sim {

namespace {

using namespace card_bit;

// Pairs a hazard kind with the VCD event name declared for it. The position in kEventNames is also
// the index into SocketSignals::events.
struct EventName {
    HazardKind kind;
    const char* name;
};
// The last event of a socket takes any kind this table does not know.
constexpr EventName kEventNames[] = {
    {HazardKind::VppWithoutVcc, "vpp_without_vcc"},
    {HazardKind::OverVoltage, "over_voltage"},
    {HazardKind::BusContention, "bus_contention"},
    {HazardKind::SocketContention, "socket_contention"},
    {HazardKind::PulseTiming, "pulse_timing"},
};
// Name of the last slot of events, the one hazard_raised() falls back to when no table entry
// matches.
constexpr const char* kOtherEventName = "other_hazard";

// The address lines whose pins the latch gives to a supply or to the program strobe.
std::uint16_t routed_away(std::uint8_t latch) {
    // Bits are numbered by address line, not by pin. For example, a latch of 0x0C (pin 1 to a
    // supply, pin 27 to the strobe) gives 0xC000. sample() then shows A15 and A14 as 0 in every
    // socket's address.
    std::uint16_t lines = 0;
    if (latch & kLatchPin1Supply) lines |= 1u << 15;
    if (latch & kLatchPin23Supply) lines |= 1u << 11;
    if (latch & kLatchPin26Vcc) lines |= 1u << 13;
    if (latch & kLatchPin27Pgm) lines |= 1u << 14;
    return lines;
}

// "A0", "socket1", ...
std::string numbered(const char* name, int n) {
    // 24 characters easily hold the names used here, such as "socket4" or "A15"; snprintf cuts
    // anything longer instead of overrunning.
    char text[24];
    std::snprintf(text, sizeof text, "%s%d", name, n);
    return text;
}

// A floating pin is written as 0 V; otherwise millivolts become volts, e.g. 12500 mV as 12.5.
double volts(PinLevel level) { return level.floating ? 0.0 : level.mv / 1000.0; }

}  // namespace

PinTrace::PinTrace(SimulatedCard& card, std::unique_ptr<platform::VcdWriter> vcd,
                   std::optional<platform::TraceZone> zone, std::uint64_t start_ns,
                   std::string_view version)
    : card_(card), vcd_(std::move(vcd)), gate_(zone) {
    // Five named kinds plus the catch-all make 6; a kind added to the table without raising
    // kEventKinds stops the build.
    static_assert(std::size(kEventNames) + 1 == kEventKinds);
    declare();
    gate_.follow(*vcd_, card_.address());
    sample();
    vcd_->begin(start_ns, version);
    // Set last, so the first card_changed() finds every signal declared and the file already
    // begun.
    card_.set_observer(this);
}

PinTrace::~PinTrace() { card_.set_observer(nullptr); }

void PinTrace::declare() {
    platform::VcdWriter& vcd = *vcd_;
    vcd.scope("card");
    counter_ = vcd.wire("counter", 16);
    vcc_ = vcd.real("VCC");
    vpp_ = vcd.real("VPP");
    bus_out_ = vcd.wire("bus_out");
    gate_.declare(vcd);
    vcd.end_scope();
    for (int s = 0; s < card_.socket_count(); ++s) {
        SocketSignals& signals = sockets_[s];
        vcd.scope(numbered("socket", s + 1));
        signals.address = vcd.wire("A", 16);
        for (int k = 0; k < 16; ++k) signals.address_line[k] = vcd.wire(numbered("A", k));
        signals.data = vcd.wire("D", 8);
        for (int k = 0; k < 8; ++k) signals.data_line[k] = vcd.wire(numbered("D", k));
        signals.ce = vcd.wire("CE_n");
        signals.oe = vcd.wire("OE_n");
        signals.pgm = vcd.wire("PGM_n");
        signals.pin1 = vcd.real("pin1_V");
        signals.pin22 = vcd.real("pin22_V");
        signals.pin23 = vcd.real("pin23_V");
        signals.pin26 = vcd.real("pin26_V");
        signals.pin28 = vcd.real("pin28_V");
        for (int e = 0; e < kEventKinds - 1; ++e) signals.events[e] = vcd.event(kEventNames[e].name);
        signals.events[kEventKinds - 1] = vcd.event(kOtherEventName);
        signals.stress = vcd.event("card_stress");
        vcd.end_scope();
    }
}

void PinTrace::sample() {
    platform::VcdWriter& vcd = *vcd_;
    vcd.set(counter_, card_.address());
    vcd.set_real(vcc_, card_.vcc_mv() / 1000.0);
    // VPP reads 0 while the supply is off, even though the latch still holds a level.
    vcd.set_real(vpp_, card_.vpp_on() ? card_.vpp_level_mv() / 1000.0 : 0.0);
    vcd.set(bus_out_, card_.bus_output());

    const std::uint8_t latch = card_.latch();
    const std::uint16_t routed = routed_away(latch);
    for (int s = 0; s < card_.socket_count(); ++s) {
        const SocketSignals& signals = sockets_[s];
        const PinSet pins = card_.socket_pins(s);
        std::uint16_t address = 0;
        for (int k = 0; k < 16; ++k) {
            // A line the latch routes to a supply or the strobe counts as 0 here, so the bus shows
            // only the address the chip actually receives.
            if (!(routed >> k & 1) && pins[socket_pin::kAddress[k]].high()) address |= 1u << k;
        }
        vcd.set(signals.address, address);
        for (int k = 0; k < 16; ++k) vcd.set(signals.address_line[k], address >> k & 1);

        std::uint8_t data = 0, floating = 0;
        for (int k = 0; k < 8; ++k) {
            const PinLevel level = pins[socket_pin::kData[k]];
            if (level.floating) floating |= 1u << k;
            if (level.high()) data |= 1u << k;
        }
        // The mask of floating data pins goes with their levels, so an undriven bus is
        // distinguishable from a driven 0.
        vcd.set(signals.data, data, floating);
        for (int k = 0; k < 8; ++k) vcd.set(signals.data_line[k], data >> k & 1, floating >> k & 1);

        vcd.set(signals.ce, pins[socket_pin::kCe].high());
        vcd.set(signals.oe, pins[socket_pin::kOe].high());
        // The strobe reaches the socket only where the latch routes it to pin 27.
        vcd.set(signals.pgm, pins[socket_pin::kA14OrPgm].high(), (latch & kLatchPin27Pgm) ? 0 : 1);
        vcd.set_real(signals.pin1, volts(pins[socket_pin::kA15OrSupply]));
        vcd.set_real(signals.pin22, volts(pins[socket_pin::kOe]));
        vcd.set_real(signals.pin23, volts(pins[socket_pin::kA11OrSupply]));
        vcd.set_real(signals.pin26, volts(pins[socket_pin::kA13OrVcc]));
        vcd.set_real(signals.pin28, volts(pins[socket_pin::kVcc]));
    }
}

void PinTrace::card_changed(std::uint64_t time_ns) {
    vcd_->at(time_ns);
    gate_.follow(*vcd_, card_.address());
    sample();
}

void PinTrace::hazard_raised(const Hazard& hazard) {
    // Sockets beyond socket_count() have no declared signals, so their hazards are dropped.
    if (hazard.socket < 0 || hazard.socket >= card_.socket_count()) return;
    vcd_->at(hazard.time_ns);
    gate_.follow(*vcd_, card_.address());
    // The linear search stops at kEventKinds - 1 when no entry matches, which selects the
    // other_hazard event.
    int e = 0;
    while (e < kEventKinds - 1 && kEventNames[e].kind != hazard.kind) ++e;
    vcd_->trigger(sockets_[hazard.socket].events[e]);
}

void PinTrace::stress_began(std::uint64_t time_ns, int socket) {
    // Same bound as in hazard_raised(): only declared sockets get a stress event.
    if (socket < 0 || socket >= card_.socket_count()) return;
    vcd_->at(time_ns);
    gate_.follow(*vcd_, card_.address());
    vcd_->trigger(sockets_[socket].stress);
}

}  // namespace sim
