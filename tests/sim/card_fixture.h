#pragma once
// A simulated card driven by raw port accesses, as the program's primitives will drive it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bios_clock.h"
#include "sim/simulated_card.h"

namespace sim_test {

constexpr std::uint16_t kBase = 0x2A0;
constexpr int kPortA = 0, kPortB = 1, kPortC = 2, kControl = 3, kLatch = 4;

class CardTest : public ::testing::Test {
protected:
    explicit CardTest(int sockets = 4) : card(clock, kBase, sockets) {}

    void out(int offset, std::uint8_t value) { card.out(kBase + offset, value); }
    std::uint8_t in(int offset) { return card.in(kBase + offset); }

    // The rest state the program puts the card in: latch, mode word, port A, port C.
    void rest(std::uint8_t latch = 0x0C) {
        out(kLatch, latch);
        out(kControl, 0x83);
        out(kPortA, 0x30);
        out(kPortC, 0x10);
    }
    // A pulse on a port C bit: set, write, clear, write.
    void pulse_c(std::uint8_t bit) {
        out(kPortC, 0x10 | bit);
        out(kPortC, 0x10);
    }
    void seek(std::uint32_t address) {
        pulse_c(0x40);
        for (std::uint32_t i = 0; i < address; ++i) pulse_c(0x80);
    }

    platform::VirtualBiosClock clock{1000};
    sim::SimulatedCard card;
};

// A device that drives `value` while its Vcc is up and its CE and OE pins are low, and keeps
// what the card tells it.
class FakeDevice : public sim::SocketDevice {
public:
    struct Call {
        sim::PinSet pins;
        std::uint32_t changed;
        std::uint64_t time_ns;
    };

    // `rating_mv`: every pin's.
    FakeDevice(int package, std::uint16_t rating_mv, std::uint8_t value = 0x5A)
        : package_(package), rating_mv_(rating_mv), value_(value) {}

    int package_pins() const override { return package_; }
    std::uint16_t pin_rating_mv(int) const override { return rating_mv_; }
    int vcc_pin() const override { return package_; }
    void pins_changed(const sim::PinSet& pins, std::uint32_t changed,
                      std::uint64_t time_ns) override {
        calls.push_back(Call{pins, changed, time_ns});
    }
    std::optional<std::uint8_t> data_out() const override {
        if (calls.empty()) return std::nullopt;
        const sim::PinSet& pins = calls.back().pins;
        // 28-pin: CE 20, OE 22, Vcc 28; a 24-pin part has them two pins lower.
        const int shift = package_ == 24 ? 2 : 0;
        const bool on = pins[28 - shift].mv >= 4500 && pins[20 - shift].low() &&
                        pins[22 - shift].low();
        return on ? std::optional<std::uint8_t>(value_) : std::nullopt;
    }

    std::vector<Call> calls;

private:
    int package_;
    std::uint16_t rating_mv_;
    std::uint8_t value_;
};

}  // namespace sim_test
