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
bool is_high(std::uint16_t code) {
    return code != PinSet::kFloatingCode && code >= kTtlHighMinMv;
}
std::uint16_t mv_of(std::uint16_t code) {
    return code == PinSet::kFloatingCode ? 0 : code;
}

}  // namespace

std::string check_faults(const ChipModel& model, const ChipFaults& faults) {
    if (faults.slow_pulses < 1 || faults.slow_pulses > ChipFaults::kMaxSlowPulses)
        return "a slow chip needs 1 to 255 pulses a cell";
    for (const StuckBits& s : faults.stuck) {
        if (s.address >= model.size)
            return "stuck bits beyond the " + std::string(model.name) + "'s last address";
        if (s.bits == 0) return "stuck bits name no bit";
    }
    return {};
}

Chip::Chip(const ChipModel& model, ChipFaults faults)
    : model_(model), pins_(model.pins()), faults_(std::move(faults)), contents_(model.size, 0xFF) {
    if (std::string why = check_faults(model_, faults_); !why.empty())
        throw std::invalid_argument(why);
    if (!faults_.stuck.empty()) {
        stuck_.assign(model_.size, 0);
        for (const StuckBits& s : faults_.stuck) stuck_[s.address] |= s.bits;
    }
    if (faults_.slow_pulses > 1) pulse_counts_.assign(model_.size, 0);
    address_lines_ = std::bit_width(model_.size) - 1;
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
    return static_cast<std::uint16_t>(std::accumulate(contents_.begin(), contents_.end(), 0u));
}

void Chip::erase() {
    std::fill(contents_.begin(), contents_.end(), 0xFF);
    std::fill(pulse_counts_.begin(), pulse_counts_.end(), 0);
    ++revision_;
}

void Chip::load(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > contents_.size())
        throw std::invalid_argument("more bytes than the chip holds");
    erase();
    std::copy(bytes.begin(), bytes.end(), contents_.begin());
    for (std::size_t a = 0; a < stuck_.size(); ++a) contents_[a] |= stuck_[a];
}

void Chip::pins_changed(const PinSet& pins, std::uint32_t changed, std::uint64_t time_ns) {
    const std::uint16_t* codes = pins.codes();
    auto code = [codes](int pin) { return codes[pin - 1]; };

    if (!faults_.damaged) {
        for (std::uint32_t bits = changed; bits; bits &= bits - 1) {
            const std::uint16_t c = code(std::countr_zero(bits));
            if (c != PinSet::kFloatingCode && c > model_.rating_mv) {
                faults_.damaged = true;  // for good
                ++revision_;
                break;
            }
        }
    }
    if (changed & address_pins_) {
        std::uint32_t address = 0;
        for (int k = 0; k < address_lines_; ++k)
            address |= static_cast<std::uint32_t>(is_high(code(pins_.address[k]))) << k;
        address_ = address;
    }
    if (changed & data_pins_) {
        std::uint8_t data = 0;
        bool driven = true;
        for (int k = 0; k < 8; ++k) {
            const std::uint16_t c = code(pins_.data[k]);
            driven = driven && c != PinSet::kFloatingCode;
            data |= static_cast<std::uint8_t>(is_high(c) << k);
        }
        data_ = data;
        data_driven_ = driven;
    }

    // The address latch is open while CE is high and holds from CE's falling edge.
    const bool enabled = is_low(code(pins_.enable));
    if (!enabled || !enabled_) latched_ = address_;
    enabled_ = enabled;
    const std::uint32_t address = model_.address_latch ? latched_ : address_;

    const int mode = model_.mode_at(mv_of(code(pins_.vcc)));
    const std::uint16_t pulse_code = code(pins_.pulse);
    const bool pulse_on = pins_.pulse_active_high ? is_high(pulse_code) : is_low(pulse_code);
    const bool programming = !faults_.damaged && mode >= 0 &&
                             model_.vpp.holds(mv_of(code(pins_.vpp))) && is_high(code(pins_.oe)) &&
                             pulse_on && (!separate_pulse_ || enabled);

    if (pulse_.active) {
        if (!programming) {
            end_pulse(time_ns);
        } else if (address != pulse_.address || data_ != pulse_.data || !data_driven_ ||
                   mode != pulse_.mode) {
            pulse_.spoiled = true;
        }
    } else if (programming) {
        pulse_ = Pulse{true, !data_driven_, mode, time_ns, address, data_};
    }

    const bool powered = mode >= 0 || model_.read_vcc.holds(mv_of(code(pins_.vcc)));
    const bool verifying = pins_.verify_by_oe_under_vpp && model_.vpp.holds(mv_of(code(pins_.vpp)));
    const bool reads = powered && (enabled || verifying) && is_low(code(pins_.oe)) &&
                       !(separate_pulse_ && pulse_on);
    if (reads) {
        out_ = faults_.damaged ? std::uint8_t{0} : contents_[address];
    } else {
        out_.reset();
    }
}

void Chip::end_pulse(std::uint64_t time_ns) {
    pulse_.active = false;
    if (pulse_.spoiled || faults_.damaged) return;
    if (time_ns - pulse_.start_ns < model_.modes[pulse_.mode].min_pulse_ns) return;
    program(pulse_.address, pulse_.data);
}

void Chip::program(std::uint32_t address, std::uint8_t data) {
    if (!pulse_counts_.empty()) {
        std::uint8_t& pulses = pulse_counts_[address];
        if (pulses < ChipFaults::kMaxSlowPulses) ++pulses;
        if (pulses < faults_.slow_pulses) return;
    }
    if (!stuck_.empty()) data |= stuck_[address];
    const std::uint8_t value = contents_[address] & data;
    if (value != contents_[address]) {
        contents_[address] = value;
        ++revision_;
    }
}

}  // namespace sim
