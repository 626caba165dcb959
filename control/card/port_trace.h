#pragma once
// The real card's signal trace: what the program drove, decoded from its port writes into the
// card's signals (port A, B and C bits and latch bits under their names, the data bus while the
// card drives it, the address counter as its clear and clock pulses leave it), streamed into a
// VCD file under the card's time. It sits between the program and the ports and passes every
// access on unchanged.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/bios_clock.h"
#include "platform/port_io.h"
#include "platform/trace_zone.h"
#include "platform/vcd_writer.h"

namespace control {

class PortTrace : public platform::PortIo {
  public:
    // Declares the signals (unknown until the program first writes them) and starts the file
    // at the clock's time now.
    PortTrace(std::unique_ptr<platform::PortIo> inner, platform::BiosClock& clock,
              std::uint16_t io_base, std::unique_ptr<platform::VcdWriter> vcd,
              std::optional<platform::TraceZone> zone, std::string_view version);

    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void settle(unsigned jumps) override { inner_->settle(jumps); }

    platform::VcdWriter& vcd() { return *vcd_; }

  private:
    using Signal = platform::VcdWriter::Signal;
    // One output register of the card as the trace shows it: the whole byte and its named bits.
    struct Register {
        Signal byte = 0;
        std::array<Signal, 8> bits{};
        std::optional<std::uint8_t> value;  // unknown until written
    };

    void declare();
    void show();

    std::unique_ptr<platform::PortIo> inner_;
    platform::BiosClock& clock_;
    std::uint16_t base_;
    std::unique_ptr<platform::VcdWriter> vcd_;
    platform::ZoneGate gate_;

    // port A, port B, port C, the control register and the latch, as the program left them
    std::array<Register, 5> registers_{};
    bool bus_out_ = false;
    std::optional<std::uint16_t> counter_;  // unknown until the first clear
    Signal data_lines_ = 0, read_ = 0, read_at_ = 0, bus_out_signal_ = 0, vpp_level_ = 0,
           counter_signal_ = 0;
};

}  // namespace control
