#pragma once
// A virtual EPROM in a socket of the head: it follows its pins as its datasheet describes. It
// programs only while its own programming conditions hold for a pulse at least as long as its
// shortest allowed pulse, and then only clears bits; it drives the data bus only while powered,
// enabled and with its outputs enabled. It notes the setup and hold times its pulses broke.

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "sim/chips/chip_model.h"
#include "sim/socket_device.h"

namespace sim {

// Bits of one cell that never program (they stay 1).
struct StuckBits {
    std::uint32_t address = 0;
    std::uint8_t bits = 0;

    bool operator==(const StuckBits&) const = default;
};

// Bits of one cell that, once programmed to 0, read 0 or 1 at random on each read: an aged
// chip whose charge has leaked away from those bits.
struct WeakBits {
    std::uint32_t address = 0;
    std::uint8_t bits = 0;

    bool operator==(const WeakBits&) const = default;
};

// What can be wrong with a chip, as an operator meets it.
struct ChipFaults {
    static constexpr unsigned kMaxSlowPulses = 255;

    unsigned slow_pulses = 1;  // good pulses a cell needs before it takes (1: a sound chip)
    std::vector<StuckBits> stuck;
    bool damaged = false;  // it never programs again and reads 00 wherever it is read
    std::vector<WeakBits> weak{};

    bool operator==(const ChipFaults&) const = default;
};

class Chip : public SocketDevice {
  public:
    // A blank chip. Faults must be valid for the model (see `check_faults`).
    explicit Chip(const ChipModel& model, ChipFaults faults = {});

    const ChipModel& model() const { return model_; }
    const ChipFaults& faults() const { return faults_; }
    bool damaged() const { return faults_.damaged; }

    std::span<const std::uint8_t> contents() const { return contents_; }
    bool blank() const;
    std::uint16_t checksum() const;  // the 16-bit sum of its bytes

    // Every cell back to FF, as under UV light. A damaged chip stays damaged.
    void erase();
    // The chip as programmed elsewhere: `bytes` from address 0, the rest FF; stuck bits stay 1.
    // At most size() bytes.
    void load(std::span<const std::uint8_t> bytes);

    // The chip ages in place: `weak.bits` of the cell join its weak bits. Throws when the
    // address lies beyond the chip or no bit is named.
    void weaken(const WeakBits& weak);
    // The weak bits' coin, for runs that must repeat (it is seeded at random otherwise).
    void seed_weak_bits(std::uint64_t seed) { random_.seed(seed); }

    // Counts every change of the contents, the faults or the damage, for whoever keeps the chip.
    std::uint64_t revision() const { return revision_; }

    // How often the card's own wiring put a pin of it above its rating (never damage).
    std::uint64_t stress_count() const { return stress_count_; }
    void set_stress_count(std::uint64_t count) { stress_count_ = count; }

    int package_pins() const override;
    std::uint16_t pin_rating_mv(int pin) const override { return model_.pin_rating_mv(pin); }
    int vcc_pin() const override { return pins_.vcc; }
    void pins_changed(const PinSet& pins, std::uint32_t changed, std::uint64_t time_ns) override;
    std::optional<std::uint8_t> data_out() const override { return out_; }
    void over_rating(int pin, std::uint16_t mv, bool card_stress) override;
    std::span<const PulseNote> pulse_notes() const override { return notes_; }

  private:
    // A pulse lasts while the programming conditions hold with the same address, data and
    // supplies; a change of any of them ends it and starts another.
    struct Pulse {
        bool active = false;
        std::uint64_t start_ns = 0;
        std::uint32_t address = 0;
        std::uint8_t data = 0xFF;
        bool floating = false;  // nobody drove the data bus
        std::uint16_t vcc_mv = 0;
        std::uint16_t vpp_mv = 0;
        std::array<PulseNote, 3> setup{};  // setup times it broke, noted if the pulse counts
        int setup_count = 0;
    };

    void program(std::uint32_t address, std::uint8_t data);
    bool can_program(std::uint16_t vcc_mv, std::uint16_t vpp_mv) const;
    void start_pulse(std::uint64_t time_ns, std::uint32_t address, std::uint16_t vcc_mv,
                     std::uint16_t vpp_mv);
    void end_pulse(std::uint64_t time_ns, bool vpp_moved, bool oe_moved, bool data_moved);
    void note(std::uint64_t time_ns, PulseRule rule, int pin, std::uint64_t measured_ns);

    const ChipModel& model_;
    const PinMap& pins_;
    ChipFaults faults_;
    std::vector<std::uint8_t> contents_;
    std::vector<std::uint8_t> stuck_;         // per cell, when any bits are stuck
    std::vector<std::uint8_t> pulse_counts_;  // per cell, when the chip is slow
    std::vector<std::uint8_t> weak_;          // per cell, when any bits are weak
    std::mt19937_64 random_;
    std::uint64_t revision_ = 0;
    std::uint64_t stress_count_ = 0;

    // Fixed by the pinout and the size, for the work done on every pin change.
    std::uint32_t address_pins_ = 0;  // bit n set for pin n
    std::uint32_t data_pins_ = 0;
    int address_lines_ = 0;
    bool separate_pulse_ = false;  // the pulse pin is not CE

    std::uint32_t address_ = 0;  // on the address pins now
    std::uint32_t latched_ = 0;  // held at CE's falling edge by the address-latched parts
    bool enabled_ = false;       // CE low
    std::uint8_t data_ = 0xFF;
    bool data_driven_ = false;
    Pulse pulse_;
    std::optional<std::uint8_t> out_;
    std::uint32_t out_address_ = 0;  // the cell whose byte `out_` is
    std::uint8_t weak_read_ = 0;     // the weak bits of this access that read 1

    // When Vpp, OE and the data last changed, and when the last pulse that counted ended.
    std::uint64_t vpp_since_ = 0;
    std::uint64_t oe_since_ = 0;
    std::uint64_t data_since_ = 0;
    bool hold_open_ = false;
    std::uint64_t hold_from_ = 0;
    std::vector<PulseNote> notes_;
};

// Empty when `faults` suit `model`, else why not (e.g. an address beyond the chip).
std::string check_faults(const ChipModel& model, const ChipFaults& faults);

}  // namespace sim
