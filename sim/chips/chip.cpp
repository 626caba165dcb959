/*
 * Models an EPROM that reacts to its pins. The socket calls pins_changed after each change; it
 * decodes the address and data, follows CE's address latch, opens and closes program pulses, and
 * decides whether the chip drives the data bus. start_pulse records broken setup times, and
 * end_pulse keeps them only for a pulse that counts. end_pulse then opens the hold window and
 * calls program, which applies the slow and stuck faults and can only clear bits. Changes of
 * contents, faults or damage bump the revision.
 */
#include "sim/chips/chip.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <stdexcept>

namespace sim {

namespace {

bool is_low(std::uint16_t code) {
    return code <= kTtlLowMaxMv;
}
// Codes are millivolts except the floating code. is_high rejects the floating code explicitly, and
// mv_of reads it as 0 V.
bool is_high(std::uint16_t code) {
    return code != PinSet::kFloatingCode && code >= kTtlHighMinMv;
}
std::uint16_t mv_of(std::uint16_t code) {
    return code == PinSet::kFloatingCode ? 0 : code;
}

}  // namespace

std::string check_faults(const ChipModel& model, const ChipFaults& faults) {
    // slow_pulses is also the count program waits for, and each cell's pulse count is capped at
    // kMaxSlowPulses.
    if (faults.slow_pulses < 1 || faults.slow_pulses > ChipFaults::kMaxSlowPulses)
        return "a slow chip needs 1 to 255 pulses a cell";
    for (const StuckBits& s : faults.stuck) {
        if (s.address >= model.size)
            return "stuck bits beyond the " + std::string(model.name) + "'s last address";
        if (s.bits == 0) return "stuck bits name no bit";
    }
    for (const WeakBits& w : faults.weak) {
        if (w.address >= model.size)
            return "weak bits beyond the " + std::string(model.name) + "'s last address";
        if (w.bits == 0) return "weak bits name no bit";
    }
    return {};
}

// Contents start blank (FF). The per-cell tables below are allocated only when their fault exists,
// so an empty vector later means no such fault and skips that work.
Chip::Chip(const ChipModel& model, ChipFaults faults)
    : model_(model), pins_(model.pins()), faults_(std::move(faults)), contents_(model.size, 0xFF) {
    if (std::string why = check_faults(model_, faults_); !why.empty())
        throw std::invalid_argument(why);
    if (!faults_.stuck.empty()) {
        stuck_.assign(model_.size, 0);
        for (const StuckBits& s : faults_.stuck) stuck_[s.address] |= s.bits;
    }
    if (faults_.slow_pulses > 1) pulse_counts_.assign(model_.size, 0);
    if (!faults_.weak.empty()) {
        weak_.assign(model_.size, 0);
        for (const WeakBits& w : faults_.weak) weak_[w.address] |= w.bits;
        // The weak bits' coin is seeded at random unless seed_weak_bits reseeds it afterwards.
        random_.seed(std::random_device{}());
    }
    // Sizes are powers of two. For example, 0x2000 bytes give bit_width 14, so 13 address lines,
    // A0 to A12.
    address_lines_ = std::bit_width(model_.size) - 1;
    // Masks with bit n set for pin n, tested against the `changed` mask so that unchanged buses
    // are not decoded again.
    for (int k = 0; k < address_lines_; ++k) address_pins_ |= 1u << pins_.address[k];
    for (std::uint8_t pin : pins_.data) data_pins_ |= 1u << pin;
    separate_pulse_ = pins_.pulse != pins_.enable;
}

int Chip::package_pins() const {
    return pins_.package;
}

bool Chip::blank() const {
    return std::all_of(contents_.begin(), contents_.end(),
                       [](std::uint8_t b) { return b == 0xFF; });
}

std::uint16_t Chip::checksum() const {
    // The sum is taken in unsigned and truncated to 16 bits. A blank 0x0800-byte chip sums to
    // 0x7F800, which gives 0xF800.
    return static_cast<std::uint16_t>(std::accumulate(contents_.begin(), contents_.end(), 0u));
}

void Chip::erase() {
    std::fill(contents_.begin(), contents_.end(), 0xFF);
    // Resetting the slow counts makes a re-erased slow chip need its full count again. Stuck bits
    // need nothing here, since FF already has them set.
    std::fill(pulse_counts_.begin(), pulse_counts_.end(), 0);
    ++revision_;
}

void Chip::load(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > contents_.size())
        throw std::invalid_argument("more bytes than the chip holds");
    erase();
    std::copy(bytes.begin(), bytes.end(), contents_.begin());
    // stuck_ is empty when no bits are stuck, so the loop then does nothing.
    for (std::size_t a = 0; a < stuck_.size(); ++a) contents_[a] |= stuck_[a];
}

void Chip::weaken(const WeakBits& weak) {
    // Checks a copy holding only the new entry, so the throw leaves the chip unchanged.
    ChipFaults faults = faults_;
    faults.weak = {weak};
    if (std::string why = check_faults(model_, faults); !why.empty())
        throw std::invalid_argument(why);
    if (weak_.empty()) {
        weak_.assign(model_.size, 0);
        random_.seed(std::random_device{}());
    }
    weak_[weak.address] |= weak.bits;
    // An address already listed gets its bits merged instead of a second entry, keeping
    // faults_.weak one entry per cell.
    auto same = std::find_if(faults_.weak.begin(), faults_.weak.end(),
                             [&](const WeakBits& w) { return w.address == weak.address; });
    if (same == faults_.weak.end())
        faults_.weak.push_back(weak);
    else
        same->bits |= weak.bits;
    ++revision_;
}

void Chip::over_rating(int, std::uint16_t, bool card_stress) {
    // The stress count goes with the next save of the contents; it is no reason for one.
    if (card_stress) {
        ++stress_count_;
    } else if (!faults_.damaged) {
        faults_.damaged = true;  // for good
        ++revision_;
    }
}

bool Chip::can_program(std::uint16_t vcc_mv, std::uint16_t vpp_mv) const {
    for (const ProgramMode& mode : model_.program_modes()) {
        if (mode.vcc.holds(vcc_mv) && mode.vpp.holds(vpp_mv)) return true;
    }
    return false;
}

void Chip::note(std::uint64_t time_ns, PulseRule rule, int pin, std::uint64_t measured_ns) {
    // Floating-data notes carry no minimum, because their measure is the pulse width.
    const std::uint64_t min = rule == PulseRule::FloatingData ? 0 : kSetupHoldNs;
    notes_.push_back(PulseNote{time_ns, rule, pin, measured_ns, min});
}

void Chip::pins_changed(const PinSet& pins, std::uint32_t changed, std::uint64_t time_ns) {
    const std::uint16_t* codes = pins.codes();
    // The codes array holds pin 1 at index 0.
    auto code = [codes](int pin) { return codes[pin - 1]; };

    if (changed & address_pins_) {
        std::uint32_t address = 0;
        for (int k = 0; k < address_lines_; ++k)
            address |= static_cast<std::uint32_t>(is_high(code(pins_.address[k]))) << k;
        address_ = address;
    }
    bool data_moved = false;
    if (changed & data_pins_) {
        std::uint8_t data = 0;
        // One floating pin makes the whole byte undriven.
        bool driven = true;
        for (int k = 0; k < 8; ++k) {
            const std::uint16_t c = code(pins_.data[k]);
            driven = driven && c != PinSet::kFloatingCode;
            data |= static_cast<std::uint8_t>(is_high(c) << k);
        }
        // A change in drive alone (same bits, now floating) also counts as moved data for the
        // setup and hold times.
        data_moved = data != data_ || driven != data_driven_;
        data_ = data;
        data_driven_ = driven;
        if (data_moved) data_since_ = time_ns;
    }
    const bool vpp_moved = changed >> pins_.vpp & 1;
    // On the OE/Vpp pinouts both roles share one pin, so its moves count only as Vpp.
    const bool oe_moved = pins_.oe != pins_.vpp && (changed >> pins_.oe & 1);
    if (vpp_moved) vpp_since_ = time_ns;
    if (oe_moved) oe_since_ = time_ns;

    // Hold times after the last pulse that counted.
    if (hold_open_) {
        // A change that arrives less than kSetupHoldNs after a counting pulse ended is noted, with
        // the gap it left. The first call at or past that gap closes the window.
        const std::uint64_t after = time_ns - hold_from_;
        if (after >= kSetupHoldNs) {
            hold_open_ = false;
        } else {
            if (vpp_moved) note(hold_from_, PulseRule::VppHold, pins_.vpp, after);
            if (oe_moved) note(hold_from_, PulseRule::OeHold, pins_.oe, after);
            if (data_moved) note(hold_from_, PulseRule::DataHold, pins_.data[0], after);
        }
    }

    // The address latch is open while CE is high and holds from CE's falling edge.
    const bool enabled = is_low(code(pins_.enable));
    // Copies the address while CE is high, and once more on the call where CE goes low (enabled_
    // is still false then). While CE stays low, latched_ holds.
    if (!enabled || !enabled_) latched_ = address_;
    enabled_ = enabled;
    const std::uint32_t address = model_.address_latch ? latched_ : address_;

    const std::uint16_t vcc = mv_of(code(pins_.vcc));
    const std::uint16_t vpp = mv_of(code(pins_.vpp));
    const std::uint16_t pulse_code = code(pins_.pulse);
    const bool pulse_on = pins_.pulse_active_high ? is_high(pulse_code) : is_low(pulse_code);
    // When the pulse pin is CE itself, `enabled` is implied by pulse_on. Only a separate PGM pin
    // also needs CE low.
    const bool programming = !faults_.damaged && can_program(vcc, vpp) &&
                             is_high(code(pins_.oe)) && pulse_on && (!separate_pulse_ || enabled);

    if (pulse_.active) {
        const bool moved = address != pulse_.address || data_moved || vcc != pulse_.vcc_mv ||
                           vpp != pulse_.vpp_mv;
        if (!programming || moved) end_pulse(time_ns, vpp_moved, oe_moved, data_moved);
    }
    if (programming && !pulse_.active) start_pulse(time_ns, address, vcc, vpp);

    // Either the read Vcc or any programming Vcc powers the outputs, so a chip can be read back
    // during programming.
    bool powered = model_.read_vcc.holds(vcc);
    for (const ProgramMode& mode : model_.program_modes()) powered = powered || mode.vcc.holds(vcc);
    // On pinouts with verify_by_oe_under_vpp, Vpp within the model's programming span lets OE
    // alone read, without CE.
    const bool verifying = pins_.verify_by_oe_under_vpp && model_.vpp.holds(vpp);
    const bool reads = powered && (enabled || verifying) && is_low(code(pins_.oe)) &&
                       !(separate_pulse_ && pulse_on);
    if (reads) {
        // A damaged chip drives 00 wherever it is read.
        std::uint8_t value = faults_.damaged ? std::uint8_t{0} : contents_[address];
        if (!weak_.empty() && !faults_.damaged) {
            // Each access senses the weak cells afresh; the chip drives what it sensed until
            // the access ends or moves to another cell.
            if (!out_ || address != out_address_)
                weak_read_ = static_cast<std::uint8_t>(weak_[address] & ~value & random_());
            value |= weak_read_;
        }
        out_ = value;
        out_address_ = address;
    } else {
        out_.reset();
    }
}

void Chip::start_pulse(std::uint64_t time_ns, std::uint32_t address, std::uint16_t vcc_mv,
                       std::uint16_t vpp_mv) {
    // Snapshots the address, data, floating state and supplies, which end_pulse uses even after
    // the pins move on.
    pulse_ = Pulse{true, time_ns, address, data_, !data_driven_, vcc_mv, vpp_mv, {}, 0};
    auto setup = [&](PulseRule rule, int pin, std::uint64_t since) {
        // Measured from each signal's last change. A signal that never changed counts from time 0.
        if (time_ns - since < kSetupHoldNs)
            pulse_.setup[pulse_.setup_count++] = {time_ns, rule, pin, time_ns - since, kSetupHoldNs};
    };
    setup(PulseRule::VppSetup, pins_.vpp, vpp_since_);
    if (pins_.oe != pins_.vpp) setup(PulseRule::OeSetup, pins_.oe, oe_since_);
    // An undriven bus has no data setup to check; a pulse that counts notes it as floating
    // instead.
    if (data_driven_) setup(PulseRule::DataSetup, pins_.data[0], data_since_);
}

// A pulse counts when it is as long as the shortest pulse of a mode its supplies were in; only
// then does it program, and only then do its setup and hold times matter.
void Chip::end_pulse(std::uint64_t time_ns, bool vpp_moved, bool oe_moved, bool data_moved) {
    pulse_.active = false;
    const std::uint64_t width = time_ns - pulse_.start_ns;
    bool counts = false;
    for (const ProgramMode& mode : model_.program_modes()) {
        // For example, a 2716 has only the standard mode, at 45 ms at least. A 30 ms pulse there
        // counts for nothing: no notes, no hold window, no programming.
        counts = counts || (mode.vcc.holds(pulse_.vcc_mv) && mode.vpp.holds(pulse_.vpp_mv) &&
                            width >= mode.min_pulse_ns);
    }
    if (!counts) return;
    for (int i = 0; i < pulse_.setup_count; ++i) notes_.push_back(pulse_.setup[i]);
    if (pulse_.floating) note(pulse_.start_ns, PulseRule::FloatingData, pins_.data[0], width);
    // What changed with the very access that ended the pulse had no hold time at all.
    if (vpp_moved) note(time_ns, PulseRule::VppHold, pins_.vpp, 0);
    if (oe_moved) note(time_ns, PulseRule::OeHold, pins_.oe, 0);
    if (data_moved) note(time_ns, PulseRule::DataHold, pins_.data[0], 0);
    hold_open_ = true;
    hold_from_ = time_ns;
    // A pulse that was running when the chip became damaged still leaves its notes, but programs
    // nothing.
    if (faults_.damaged) return;
    // A floating bus reads as all ones: nothing to program.
    program(pulse_.address, pulse_.floating ? std::uint8_t{0xFF} : pulse_.data);
}

void Chip::program(std::uint32_t address, std::uint8_t data) {
    if (!pulse_counts_.empty()) {
        std::uint8_t& pulses = pulse_counts_[address];
        if (pulses < ChipFaults::kMaxSlowPulses) ++pulses;
        // With slow_pulses 3, the first two counting pulses to a cell change nothing and the third
        // programs it. The count is not reset afterwards.
        if (pulses < faults_.slow_pulses) return;
    }
    if (!stuck_.empty()) data |= stuck_[address];
    // AND can only clear bits, so programming never turns a 0 back into 1. The revision moves only
    // on a real change.
    const std::uint8_t value = contents_[address] & data;
    if (value != contents_[address]) {
        contents_[address] = value;
        ++revision_;
    }
}

}  // namespace sim
