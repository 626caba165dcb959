#pragma once
// Pin levels of the programming head and the pin map of its 28-pin sockets.

#include <array>
#include <cstdint>

namespace sim {

// Voltages are in millivolts.
constexpr std::uint16_t kLogicHighMv = 5000;   // the card's logic outputs when high
constexpr std::uint16_t kLogicLowMv = 0;       // ... and when low
constexpr std::uint16_t kTtlHighMinMv = 2000;  // an input reads high from here up
constexpr std::uint16_t kTtlLowMaxMv = 800;    // ... and low from here down
constexpr std::uint16_t kVccNormalMv = 5000;
constexpr std::uint16_t kVccRaisedMv = 6150;
// A device's Vcc pin below this has no supply (the lowest Vcc any device reads at).
constexpr std::uint16_t kVccPresentMinMv = 4500;
// Pins 1 and 23 take the supply through a diode: Vcc less this while Vpp is off.
constexpr std::uint16_t kSupplyDropMv = 700;
// The latch's Vpp level field selects one of these.
constexpr std::array<std::uint16_t, 4> kVppLevelMv = {12500, 13000, 21000, 25000};

// What one pin carries. A floating pin is driven by nobody (a data line with the bus idle).
struct PinLevel {
    std::uint16_t mv = 0;
    bool floating = false;

    bool high() const { return !floating && mv >= kTtlHighMinMv; }
    bool low() const { return !floating && mv <= kTtlLowMaxMv; }
    bool operator==(const PinLevel&) const = default;
};

constexpr PinLevel kPinLow{kLogicLowMv, false};
constexpr PinLevel kPinHigh{kLogicHighMv, false};
constexpr PinLevel kPinFloating{0, true};

constexpr int kSocketPinCount = 28;

// The pins of one package or socket, numbered from 1 as on a datasheet. Kept packed, one
// 16-bit code a pin, since the card compares and copies them on every port access.
class PinSet {
public:
    static constexpr std::uint16_t kFloatingCode = 0x8000;

    PinSet() = default;
    explicit PinSet(int count) : count_(count) {}

    int count() const { return count_; }
    PinLevel operator[](int pin) const { return decode(codes_[pin - 1]); }
    void set(int pin, PinLevel level) { codes_[pin - 1] = encode(level); }
    bool operator==(const PinSet&) const = default;

    static constexpr std::uint16_t encode(PinLevel level) {
        return level.floating ? kFloatingCode : level.mv;
    }
    static constexpr PinLevel decode(std::uint16_t code) {
        return code == kFloatingCode ? PinLevel{0, true} : PinLevel{code, false};
    }
    // Pin n's code is codes()[n - 1].
    std::uint16_t* codes() { return codes_.data(); }
    const std::uint16_t* codes() const { return codes_.data(); }

private:
    std::array<std::uint16_t, kSocketPinCount> codes_{};
    int count_ = kSocketPinCount;
};

// The 28-pin socket. Pins 1, 23, 26 and 27 carry an address line or what the latch routes there.
namespace socket_pin {
constexpr int kA15OrSupply = 1;
constexpr int kGround = 14;
constexpr int kCe = 20;
constexpr int kOe = 22;
constexpr int kA11OrSupply = 23;
constexpr int kA13OrVcc = 26;
constexpr int kA14OrPgm = 27;
constexpr int kVcc = 28;
// Data line Dk is on kData[k], address line Ak on kAddress[k].
constexpr std::array<int, 8> kData = {11, 12, 13, 15, 16, 17, 18, 19};
constexpr std::array<int, 16> kAddress = {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26, 27, 1};
}  // namespace socket_pin

// A 24-pin device sits in socket pins 3 to 26: its pin n is socket pin n + 2.
constexpr int kSmallPackagePins = 24;
constexpr int kSmallPackageOffset = 2;

constexpr int socket_pin_of(int device_pin, int package_pins) {
    return package_pins == kSmallPackagePins ? device_pin + kSmallPackageOffset : device_pin;
}

}  // namespace sim
