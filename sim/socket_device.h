#pragma once
// What sits in a socket of the programming head: the card tells it every change of its pins and
// asks what it drives onto the data bus.

#include <cstdint>
#include <optional>
#include <span>

#include "sim/card_log.h"
#include "sim/pins.h"

namespace sim {

class SocketDevice {
public:
    virtual ~SocketDevice() = default;

    // 24 or 28. A 24-pin device sits in socket pins 3 to 26. Read once, when plugged in.
    virtual int package_pins() const = 0;

    // The most pin `pin` (its own number) may carry. Read once, when plugged in.
    virtual std::uint16_t pin_rating_mv(int pin) const = 0;
    // Its own Vcc pin. Read once, when plugged in.
    virtual int vcc_pin() const = 0;

    // The levels the card applies, numbered as the device's own pins (1 to package_pins()).
    // `changed` has bit n set for each pin n that changed. Called once when the device is
    // plugged in (every pin marked) and then after every port access that changes one of its
    // pins, at the virtual time of that access. The data pins float unless the card or another
    // socket drives the bus: what the device itself drives is not reflected back.
    virtual void pins_changed(const PinSet& pins, std::uint32_t changed, std::uint64_t time_ns) = 0;

    // The byte it drives on D0-D7 now, or nothing when its outputs are off. It may change only
    // in pins_changed(): the card asks again only after telling the device something new.
    virtual std::optional<std::uint8_t> data_out() const = 0;

    // A pin is about to carry `mv`, above its rating. `card_stress`: what the card's own wiring
    // imposes and no program can avoid (Vpp on pin 22 of a socket not selected); counted, not
    // harmful. Anything else may damage the device.
    virtual void over_rating(int /*pin*/, std::uint16_t /*mv*/, bool /*card_stress*/) {}

    // What the device noticed about the pulses it was given (setup and hold times broken,
    // pulses on a floating bus), oldest first; the card records what it has not seen yet.
    virtual std::span<const PulseNote> pulse_notes() const { return {}; }
};

}  // namespace sim
