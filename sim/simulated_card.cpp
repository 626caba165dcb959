#include "sim/simulated_card.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace sim {

using namespace card_bit;

namespace {

constexpr std::uint16_t kLowCode = PinSet::encode(kPinLow);
constexpr std::uint16_t kHighCode = PinSet::encode(kPinHigh);

PinLevel logic(bool high) { return high ? kPinHigh : kPinLow; }

}  // namespace

SimulatedCard::SimulatedCard(platform::BiosClock& clock, std::uint16_t base, int sockets)
    : clock_(clock), base_(base), socket_count_(sockets) {
    if (sockets < 1 || sockets > kMaxSockets)
        throw std::invalid_argument("a programming head has 1 to 4 sockets");
    now_ = clock_.now_ns();
}

int SimulatedCard::checked(int socket) const {
    if (socket < 0 || socket >= socket_count_) throw std::out_of_range("no such socket");
    return socket;
}

// A port in input mode leaves its lines to the card's pull-ups: all ones, which is the safe
// state of port A (supplies off) and port C.
std::uint8_t SimulatedCard::port_a_lines() const {
    return ppi_.a_output ? ppi_.port_a : 0xFF;
}

// Only the upper half of port C is wired to the card.
std::uint8_t SimulatedCard::port_c_lines() const {
    return ppi_.c_upper_output ? (ppi_.port_c & 0xF0) : 0xF0;
}

std::uint16_t SimulatedCard::vcc_mv() const {
    if (port_a_lines() & kPaVccOff) return 0;
    return (port_c_lines() & kPcVccHigh) ? kVccRaisedMv : kVccNormalMv;
}

bool SimulatedCard::vpp_on() const { return !(port_a_lines() & kPaVppOff); }

std::uint16_t SimulatedCard::vpp_level_mv() const { return kVppLevelMv[latch_ & kLatchVppLevel]; }

void SimulatedCard::record(std::uint16_t port, std::uint8_t value, Access access,
                           AccessNote note) {
    if (note == AccessNote::Unanswered) ++unanswered_;
    if (note == AccessNote::BadModeWord) ++bad_mode_words_;
    if (tracing_) trace_.push_back(PortAccess{now_, port, value, access, note});
}

void SimulatedCard::out(std::uint16_t port, std::uint8_t value) {
    clock_.charge_ns(kBusCycleNs);
    now_ = clock_.now_ns();
    const auto offset = static_cast<std::uint16_t>(port - base_);
    if (offset >= kCardPortCount) {
        record(port, value, Access::Write, AccessNote::Unanswered);
        return;
    }
    AccessNote note = AccessNote::None;
    const std::uint8_t c_before = port_c_lines();
    switch (offset) {
        case 0:
            ppi_.port_a = value;
            mode_word_glitch_ = false;
            break;
        case 1:
            ppi_.port_b = value;
            break;
        case 2:
            ppi_.port_c = value;
            break;
        case 3:
            if (value & 0x80) {
                write_control(value);
                if (value != kModeBusOut && value != kModeBusIn) note = AccessNote::BadModeWord;
            } else {
                // Bit set/reset: bits 1-3 name a bit of port C, bit 0 its new value.
                const auto bit = static_cast<std::uint8_t>(1u << ((value >> 1) & 7));
                ppi_.port_c = (value & 1) ? (ppi_.port_c | bit) : (ppi_.port_c & ~bit);
            }
            break;
        default:
            latch_ = value;
            break;
    }
    drive_port_c(c_before);
    record(port, value, Access::Write, note);
    update_sockets();
}

// Mode 0 direction bits: 4 port A, 3 port C upper, 1 port B (a set bit means input). Other
// modes are not wired on this card; their direction bits are taken all the same.
void SimulatedCard::write_control(std::uint8_t value) {
    ppi_.mode = value;
    ppi_.a_output = !(value & 0x10);
    ppi_.c_upper_output = !(value & 0x08);
    ppi_.b_output = !(value & 0x02);
    // A mode word clears the output latches.
    ppi_.port_a = ppi_.port_b = ppi_.port_c = 0;
    mode_word_glitch_ = ppi_.a_output;
}

// The counter is held at 0 while its clear line is high and counts on the rising edge of its
// clock line, so the program's pulse (set, write, clear, write) acts at its first write.
void SimulatedCard::drive_port_c(std::uint8_t before_lines) {
    const std::uint8_t lines = port_c_lines();
    if (lines & kPcAddrReset) {
        counter_ = 0;
    } else if ((lines & kPcAddrClock) && !(before_lines & kPcAddrClock)) {
        ++counter_;
    }
}

std::uint8_t SimulatedCard::in(std::uint16_t port) {
    clock_.charge_ns(kBusCycleNs);
    now_ = clock_.now_ns();
    const auto offset = static_cast<std::uint16_t>(port - base_);
    std::uint8_t value = 0xFF;
    AccessNote note = AccessNote::None;
    switch (offset) {
        case 0:
            value = port_a_lines();
            break;
        case 1:
            value = data_bus();
            break;
        case 2:
            value = port_c_lines() | 0x0F;  // the lower half is unconnected
            break;
        case 3:  // the 8255 does not read back its control word
        case 4:  // the latch is write-only
            break;
        default:
            note = AccessNote::Unanswered;
            break;
    }
    record(port, value, Access::Read, note);
    return value;
}

void SimulatedCard::settle(unsigned jumps) {
    clock_.charge_ns(static_cast<std::uint64_t>(jumps) * kSettleJumpNs);
}

std::uint8_t SimulatedCard::data_bus() const {
    if (ppi_.b_output) return ppi_.port_b;
    std::uint8_t bus = 0xFF;
    for (int s = 0; s < socket_count_; ++s) {
        if (devices_[s]) {
            if (auto byte = devices_[s]->data_out()) bus &= *byte;
        }
    }
    return bus;
}

bool SimulatedCard::data_bus_driven() const {
    if (ppi_.b_output) return true;
    for (int s = 0; s < socket_count_; ++s) {
        if (devices_[s] && devices_[s]->data_out()) return true;
    }
    return false;
}

// Everything but pin 22 is the same in every socket.
void SimulatedCard::shared_pins(PinCodes& pins) const {
    // Plain pointers and codes: this runs on every port access, in unoptimised test builds too.
    const int* address_pin = socket_pin::kAddress.data();
    const int* data_pin = socket_pin::kData.data();
    std::uint16_t* pin = pins.at;
    const std::uint8_t a = port_a_lines();
    const std::uint16_t vcc = vcc_mv();
    // Pins 1 and 23 under the latch: Vpp while it is on, else Vcc through a diode.
    const std::uint16_t routed_supply =
        vpp_on() ? vpp_level_mv() : (vcc ? vcc - kSupplyDropMv : 0);

    for (int k = 0; k < 16; ++k) pin[address_pin[k]] = (counter_ >> k & 1) ? kHighCode : kLowCode;
    if (latch_ & kLatchPin1Supply) pin[socket_pin::kA15OrSupply] = routed_supply;
    if (latch_ & kLatchPin23Supply) pin[socket_pin::kA11OrSupply] = routed_supply;
    if (latch_ & kLatchPin26Vcc) pin[socket_pin::kA13OrVcc] = vcc;
    if (latch_ & kLatchPin27Pgm) pin[socket_pin::kA14OrPgm] = (a & kPaPgm) ? kLowCode : kHighCode;
    pin[socket_pin::kGround] = kLowCode;
    pin[socket_pin::kCe] = (a & kPaCe) ? kLowCode : kHighCode;
    pin[socket_pin::kVcc] = vcc;
    for (int k = 0; k < 8; ++k) {
        pin[data_pin[k]] = !ppi_.b_output               ? PinSet::kFloatingCode
                           : (ppi_.port_b >> k & 1) ? kHighCode
                                                    : kLowCode;
    }
}

std::uint16_t SimulatedCard::oe_code(int socket) const {
    if (port_a_lines() & (kPaSocket1 << socket)) return kLowCode;
    return vpp_on() ? vpp_level_mv() : kHighCode;
}

PinSet SimulatedCard::socket_pins(int socket) const {
    PinCodes codes{};
    shared_pins(codes);
    codes.at[socket_pin::kOe] = oe_code(checked(socket));
    PinSet pins;
    std::memcpy(pins.codes(), codes.at + 1, sizeof(std::uint16_t) * kSocketPinCount);
    if (!ppi_.b_output && data_bus_driven()) {
        const std::uint8_t bus = data_bus();
        for (int k = 0; k < 8; ++k) pins.set(socket_pin::kData[k], logic(bus >> k & 1));
    }
    return pins;
}

bool SimulatedCard::vpp_reaches(int socket, int package_pins) const {
    if (!vpp_on()) return false;
    const bool pin1 = package_pins != kSmallPackagePins && (latch_ & kLatchPin1Supply);
    const bool pin22 = !(port_a_lines() & (kPaSocket1 << socket));
    return pin1 || (latch_ & kLatchPin23Supply) || pin22;
}

void SimulatedCard::plug(int socket, SocketDevice& device) {
    checked(socket);
    now_ = clock_.now_ns();
    devices_[socket] = &device;
    SocketState& state = sockets_[socket] = SocketState{};
    state.package = device.package_pins();
    state.vcc_pin = device.vcc_pin();
    for (int n = 1; n <= state.package; ++n) {
        state.rating_mv[n] = device.pin_rating_mv(n);
        state.vpp_rating_mv = std::max(state.vpp_rating_mv, state.rating_mv[n]);
    }
    state.applied = PinSet(0);  // differs from every view: the device is told all its pins
    replug_ = true;
    update_sockets();
}

void SimulatedCard::unplug(int socket) {
    devices_[checked(socket)] = nullptr;
    now_ = clock_.now_ns();
    sockets_[socket] = SocketState{};
    replug_ = true;
    update_sockets();
}

void SimulatedCard::update_sockets() {
    // Nothing reaches the sockets unless one of the card's outputs changed.
    const std::uint64_t signals = static_cast<std::uint64_t>(port_a_lines()) |
                                  static_cast<std::uint64_t>(port_c_lines()) << 8 |
                                  static_cast<std::uint64_t>(latch_) << 16 |
                                  static_cast<std::uint64_t>(counter_) << 24 |
                                  static_cast<std::uint64_t>(ppi_.port_b) << 40 |
                                  static_cast<std::uint64_t>(ppi_.b_output) << 48;
    if (signals == last_signals_ && !replug_) return;
    last_signals_ = signals;
    replug_ = false;

    // First what the card drives. While the bus is an input the data pins keep their levels
    // here: they carry what the sockets drive, which is known only afterwards. Pin 22 aside,
    // every socket carries the same: compare once, then per socket only pin 22.
    PinCodes pins{};
    shared_pins(pins);
    std::uint32_t shared_changed = 0;
    for (int n = 1; n <= kSocketPinCount; ++n)
        shared_changed |= static_cast<std::uint32_t>(pins.at[n] != shared_.at[n]) << n;
    shared_ = pins;
    std::uint32_t data_pins = 0;
    for (int pin : socket_pin::kData) data_pins |= 1u << pin;
    if (!ppi_.b_output) shared_changed &= ~data_pins;
    for (int s = 0; s < socket_count_; ++s) {
        if (!devices_[s]) continue;
        SocketState& state = sockets_[s];
        const int offset = socket_pin_of(1, state.package) - 1;
        const bool fresh = state.applied.count() != state.package;
        const std::uint16_t oe = oe_code(s);
        std::uint32_t changed = shared_changed;
        if (fresh || oe != state.oe) changed |= 1u << socket_pin::kOe;
        if (fresh) changed = ~0u;
        changed = (changed >> offset) & ((2u << state.package) - 2);  // in device pin numbers
        if (!changed) continue;
        state.oe = oe;
        pins.at[socket_pin::kOe] = oe;
        if (fresh) state.applied = PinSet(state.package);
        std::uint16_t codes[kSocketPinCount];
        std::memcpy(codes, state.applied.codes(), sizeof(std::uint16_t) * state.package);
        for (std::uint32_t bits = changed; bits; bits &= bits - 1) {
            const int pin = std::countr_zero(bits);
            codes[pin - 1] = pins.at[pin + offset];
        }
        tell(s, codes, changed);
    }
    // Then the bus as the sockets drive it: every chip that does not drive it sees it, so a
    // chip in its programming condition takes what another socket puts there.
    if (!ppi_.b_output) {
        const bool driven = data_bus_driven();
        const std::uint8_t bus = data_bus();
        for (int s = 0; s < socket_count_; ++s) {
            SocketDevice* device = devices_[s];
            if (!device) continue;
            SocketState& state = sockets_[s];
            const int offset = socket_pin_of(1, state.package) - 1;
            const bool sees = driven && !device->data_out();
            std::uint16_t codes[kSocketPinCount];
            std::memcpy(codes, state.applied.codes(), sizeof(std::uint16_t) * state.package);
            std::uint32_t changed = 0;
            for (int k = 0; k < 8; ++k) {
                const int pin = socket_pin::kData[k] - offset;
                const std::uint16_t code =
                    !sees ? PinSet::kFloatingCode : (bus >> k & 1) ? kHighCode : kLowCode;
                changed |= static_cast<std::uint32_t>(code != codes[pin - 1]) << pin;
                codes[pin - 1] = code;
            }
            if (changed) tell(s, codes, changed);
        }
    }

    int drivers = 0;
    int second_driver = 0;
    for (int s = 0; s < socket_count_; ++s) {
        SocketDevice* device = devices_[s];
        if (!device) continue;
        const bool drives_bus = device->data_out().has_value();
        check_hazards(s, drives_bus);
        if (drives_bus && drivers++ == 1) second_driver = s;
    }
    raise(second_driver, HazardKind::SocketContention, !ppi_.b_output && drivers > 1,
          socket_contention_);
    if (pin_logging_) log_pins();
    if (observer_) observer_->card_changed(now_);
}

// Tells the device in `socket` its pins, of which those in `changed` (bit n for its pin n) are
// new, after checking those against their ratings.
void SimulatedCard::tell(int socket, const std::uint16_t* device_codes, std::uint32_t changed) {
    SocketState& state = sockets_[socket];
    check_ratings(socket, device_codes, changed);
    std::memcpy(state.applied.codes(), device_codes, sizeof(std::uint16_t) * state.package);
    devices_[socket]->pins_changed(state.applied, changed, now_);
    take_pulse_notes(socket);
}

// A pin going above its rating is a hazard that may damage the device, except Vpp on pin 22 of
// a socket not selected: the card puts it there whatever the program does. A Vpp above what the
// device's own Vpp pin takes is the program's choice, and a hazard wherever it goes.
void SimulatedCard::check_ratings(int socket, const std::uint16_t* device_codes,
                                  std::uint32_t changed) {
    SocketState& state = sockets_[socket];
    const int offset = socket_pin_of(1, state.package) - 1;
    for (std::uint32_t bits = changed; bits; bits &= bits - 1) {
        const int pin = std::countr_zero(bits);
        const std::uint16_t code = device_codes[pin - 1];
        const std::uint16_t mv = code == PinSet::kFloatingCode ? 0 : code;
        const std::uint16_t rating = state.rating_mv[pin];
        const std::uint32_t bit = 1u << pin;
        const bool was_over = state.over & bit;
        state.over = mv > rating ? state.over | bit : state.over & ~bit;
        if (mv <= rating || was_over) continue;
        // So is whatever the supplies do between a mode word, which clears port A, and the
        // program's rewriting of port A.
        const bool stress = mode_word_glitch_ ||
                            (pin + offset == socket_pin::kOe && vpp_on() &&
                             !(port_a_lines() & (kPaSocket1 << socket)) &&
                             mv <= state.vpp_rating_mv);
        if (stress) {
            ++state.stress;
            if (tracing_) stress_log_.push_back(CardStress{now_, socket, pin, mv, rating});
            if (observer_) observer_->stress_began(now_, socket);
        } else {
            Hazard hazard = hazard_now(socket, HazardKind::OverVoltage);
            hazard.mv = mv;
            hazard.rating_mv = rating;
            hazard.pin = pin;
            record_hazard(hazard);
        }
        devices_[socket]->over_rating(pin, mv, stress);
    }
}

void SimulatedCard::take_pulse_notes(int socket) {
    SocketState& state = sockets_[socket];
    const auto notes = devices_[socket]->pulse_notes();
    for (std::size_t i = state.notes_seen; i < notes.size(); ++i) {
        Hazard hazard = hazard_now(socket, HazardKind::PulseTiming);
        hazard.note = notes[i];
        record_hazard(hazard);
    }
    state.notes_seen = notes.size();
}

void SimulatedCard::check_hazards(int socket, bool drives_bus) {
    SocketState& state = sockets_[socket];
    const std::uint16_t vcc_code = state.applied.codes()[state.vcc_pin - 1];
    const bool no_vcc = vcc_code == PinSet::kFloatingCode || vcc_code < kVccPresentMinMv;
    raise(socket, HazardKind::VppWithoutVcc, vpp_reaches(socket, state.package) && no_vcc,
          state.vpp_without_vcc);
    raise(socket, HazardKind::BusContention, ppi_.b_output && drives_bus, state.contention);
}

Hazard SimulatedCard::hazard_now(int socket, HazardKind kind) const {
    Hazard hazard;
    hazard.time_ns = now_;
    hazard.socket = socket;
    hazard.kind = kind;
    return hazard;
}

void SimulatedCard::record_hazard(const Hazard& hazard) {
    hazards_.push_back(hazard);
    if (observer_) observer_->hazard_raised(hazards_.back());
}

void SimulatedCard::raise(int socket, HazardKind kind, bool now, bool& was) {
    if (now && !was) record_hazard(hazard_now(socket, kind));
    was = now;
}

void SimulatedCard::set_pin_logging(bool on) {
    if (on && !pin_logging_) {
        now_ = clock_.now_ns();
        for (int s = 0; s < socket_count_; ++s) {
            logged_[s] = socket_pins(s);
            for (int n = 1; n <= kSocketPinCount; ++n) {
                pin_log_.push_back(PinChange{now_, static_cast<std::uint8_t>(s),
                                             static_cast<std::uint8_t>(n), logged_[s][n]});
            }
        }
    }
    pin_logging_ = on;
}

void SimulatedCard::log_pins() {
    for (int s = 0; s < socket_count_; ++s) {
        const PinSet pins = socket_pins(s);
        if (pins == logged_[s]) continue;
        for (int n = 1; n <= kSocketPinCount; ++n) {
            if (pins[n] != logged_[s][n]) {
                pin_log_.push_back(PinChange{now_, static_cast<std::uint8_t>(s),
                                             static_cast<std::uint8_t>(n), pins[n]});
            }
        }
        logged_[s] = pins;
    }
}

std::vector<PinChange> SimulatedCard::pin_history(int socket, int pin) const {
    checked(socket);
    std::vector<PinChange> history;
    for (const PinChange& change : pin_log_) {
        if (change.socket == socket && change.pin == pin) history.push_back(change);
    }
    return history;
}

}  // namespace sim
