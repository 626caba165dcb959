#pragma once
// Drives the simulated card's socket pins the way a datasheet describes a programming or read
// cycle: supplies, CE, PGM, the sockets' OE lines, the address counter and the data bus. Each
// step is one port access (1 us of virtual time) and `hold` waits exactly.

#include <cstdint>

#include "platform/bios_clock.h"
#include "platform/port_io.h"
#include "sim/simulated_card.h"

namespace chip_test {

using namespace sim::card_bit;

constexpr std::uint16_t kBase = 0x2A0;

// The socket wiring the card needs for a device of `size` bytes: the routing of pins 1, 23, 26
// and 27 (the latch's bits 2-5).
inline std::uint8_t wiring_for(std::uint32_t size) {
    switch (size) {
        case 0x800:
            return 0x3C;
        case 0x1000:
            return 0x24;
        case 0x2000:
        case 0x4000:
            return 0x0C;
        case 0x8000:
            return 0x08;
        default:
            return 0x00;
    }
}

enum class Vcc { Off, Normal, Raised };
enum class Line { Ce, Pgm };  // socket pin 20, or pin 27 when the latch routes the strobe there

class PinDriver {
  public:
    // `ports`: the simulated card, or what stands in front of it.
    PinDriver(platform::VirtualBiosClock& clock, platform::PortIo& ports)
        : clock_(clock), ports_(ports) {
        out(4, latch_);
        out(3, 0x83);
        write_a();
        write_c();
    }

    void wiring(std::uint8_t latch) {
        latch_ = latch;
        out(4, latch_);
    }
    void vpp_level(int level) { wiring(static_cast<std::uint8_t>((latch_ & ~3) | level)); }
    std::uint8_t latch() const { return latch_; }

    void vcc(Vcc v) {
        set_c(kPcVccHigh, v == Vcc::Raised);
        set_a(kPaVccOff, v == Vcc::Off);
    }
    void vpp(bool on) { set_a(kPaVppOff, !on); }
    // Drives a line low (`low`) or lets it go high.
    void line(Line which, bool low) { set_a(which == Line::Ce ? kPaCe : kPaPgm, low); }
    // A selected socket has its OE pin (22) low.
    void select(int socket, bool on) { set_a(static_cast<std::uint8_t>(kPaSocket1 << socket), on); }

    void seek(std::uint32_t address) {
        if (address < counter_) {
            pulse_c(kPcAddrReset);
            counter_ = 0;
        }
        while (counter_ < address) {
            pulse_c(kPcAddrClock);
            ++counter_;
        }
    }
    void data(std::uint8_t byte) {
        if (!bus_out_) mode(0x81);
        out(1, byte);
    }
    void release_bus() {
        if (bus_out_) mode(0x83);
    }
    std::uint8_t read_bus() { return ports_.in(kBase + 1); }

    // Waits so that the next access comes `ns` after the previous one.
    void hold(std::uint64_t ns) { clock_.charge_ns(ns - sim::kBusCycleNs); }

  private:
    void out(int offset, std::uint8_t value) {
        ports_.out(static_cast<std::uint16_t>(kBase + offset), value);
    }
    void write_a() { out(0, a_); }
    void write_c() { out(2, c_); }
    void set_a(std::uint8_t bit, bool on) {
        a_ = static_cast<std::uint8_t>(on ? a_ | bit : a_ & ~bit);
        write_a();
    }
    void set_c(std::uint8_t bit, bool on) {
        c_ = static_cast<std::uint8_t>(on ? c_ | bit : c_ & ~bit);
        write_c();
    }
    void pulse_c(std::uint8_t bit) {
        out(2, c_ | bit);
        write_c();
    }
    // A mode word clears the 8255's outputs: port A and C are written again at once.
    void mode(std::uint8_t word) {
        out(3, word);
        write_a();
        write_c();
        bus_out_ = word == 0x81;
    }

    platform::VirtualBiosClock& clock_;
    platform::PortIo& ports_;
    std::uint8_t latch_ = 0x0C;
    std::uint8_t a_ = kPaVccOff | kPaVppOff;
    std::uint8_t c_ = 0x10;
    std::uint32_t counter_ = 0;
    bool bus_out_ = false;
};

}  // namespace chip_test
