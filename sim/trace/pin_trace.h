#pragma once
// The simulated card's signal trace: per socket the pins as the chip sees them (address and
// data lines as buses and as single wires, CE, OE, PGM, the supply pins as voltages), the card's
// counter, Vcc and Vpp, and every hazard as an event, streamed into a VCD file.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/trace_zone.h"
#include "platform/vcd_writer.h"
#include "sim/card_observer.h"
#include "sim/simulated_card.h"

namespace sim {

class PinTrace : public CardObserver {
  public:
    // Declares the signals, writes the card's levels as they are at `start_ns` (time 0 of the
    // file) and watches the card from then on. The card must outlive the trace.
    PinTrace(SimulatedCard& card, std::unique_ptr<platform::VcdWriter> vcd,
             std::optional<platform::TraceZone> zone, std::uint64_t start_ns,
             std::string_view version);
    ~PinTrace() override;  // stops watching
    PinTrace(const PinTrace&) = delete;
    PinTrace& operator=(const PinTrace&) = delete;

    platform::VcdWriter& vcd() { return *vcd_; }

    void card_changed(std::uint64_t time_ns) override;
    void hazard_raised(const Hazard& hazard) override;
    void stress_began(std::uint64_t time_ns, int socket) override;

  private:
    using Signal = platform::VcdWriter::Signal;
    static constexpr int kEventKinds = 6;  // the hazard kinds, and one for any other

    struct SocketSignals {
        Signal address, data;
        std::array<Signal, 16> address_line;
        std::array<Signal, 8> data_line;
        Signal ce, oe, pgm;
        Signal pin1, pin22, pin23, pin26, pin28;
        std::array<Signal, kEventKinds> events;
        Signal stress;  // the card's own stress, never damage
    };

    void declare();
    void sample();

    SimulatedCard& card_;
    std::unique_ptr<platform::VcdWriter> vcd_;
    platform::ZoneGate gate_;
    Signal counter_ = 0, vcc_ = 0, vpp_ = 0, bus_out_ = 0;
    std::array<SocketSignals, kMaxSockets> sockets_{};
};

}  // namespace sim
