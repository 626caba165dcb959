#pragma once
// The programmer card and its programming head, simulated at the level of signals behind the
// five ports: an 8255 at base+0..3, the latch at base+4, the address counter, the supplies and
// the control lines, mapped onto the 28 pins of every socket.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios_clock.h"
#include "platform/port_io.h"
#include "platform/socket_occupancy.h"
#include "sim/card_log.h"
#include "sim/card_observer.h"
#include "sim/pins.h"
#include "sim/socket_device.h"

namespace sim {

// Virtual time each port access costs (one ISA bus cycle) and each no-op jump of a settling
// pause, so that the trace shows the pulse widths the program chose.
constexpr std::uint64_t kBusCycleNs = 1000;
constexpr std::uint64_t kSettleJumpNs = 100;

constexpr int kMaxSockets = 4;
constexpr int kCardPortCount = 5;  // base+0 to base+4

// Bits of the card's ports as the hardware wires them.
namespace card_bit {
constexpr std::uint8_t kPaSocket1 = 0x01;  // ... to 0x08 for socket 4: pin 22 low
constexpr std::uint8_t kPaVccOff = 0x10;
constexpr std::uint8_t kPaVppOff = 0x20;
constexpr std::uint8_t kPaPgm = 0x40;  // pin 27 low where the latch routes the strobe there
constexpr std::uint8_t kPaCe = 0x80;   // pin 20 low
constexpr std::uint8_t kPcVccHigh = 0x20;
constexpr std::uint8_t kPcAddrReset = 0x40;
constexpr std::uint8_t kPcAddrClock = 0x80;
constexpr std::uint8_t kLatchVppLevel = 0x03;
constexpr std::uint8_t kLatchPin27Pgm = 0x04;
constexpr std::uint8_t kLatchPin1Supply = 0x08;
constexpr std::uint8_t kLatchPin23Supply = 0x10;
constexpr std::uint8_t kLatchPin26Vcc = 0x20;
}  // namespace card_bit

constexpr std::uint8_t kModeBusOut = 0x81;
constexpr std::uint8_t kModeBusIn = 0x83;
constexpr std::uint8_t kModePowerOn = 0x9B;  // every port an input

// The 8255 as it holds its ports: the output latches and each port's direction.
struct PpiState {
    std::uint8_t port_a = 0;
    std::uint8_t port_b = 0;
    std::uint8_t port_c = 0;
    std::uint8_t mode = kModePowerOn;
    bool a_output = false;
    bool b_output = false;
    bool c_upper_output = false;
};

class SimulatedCard : public platform::PortIo, public platform::SocketOccupancy {
public:
    // `sockets`: 4 for the gang head, 1 for the single-socket head.
    SimulatedCard(platform::BiosClock& clock, std::uint16_t base, int sockets);

    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void settle(unsigned jumps) override;

    int socket_count() const { return socket_count_; }
    std::uint16_t base() const { return base_; }

    // Sockets, indexed from 0. The card does not own the device; it must outlive its stay.
    void plug(int socket, SocketDevice& device);
    void unplug(int socket);
    SocketDevice* device(int socket) const { return devices_.at(checked(socket)); }
    bool holds_chip(int socket) const override {
        return socket >= 0 && socket < socket_count_ && devices_[socket] != nullptr;
    }

    // --- what the hardware holds now ---
    const PpiState& ppi() const { return ppi_; }
    std::uint8_t latch() const { return latch_; }
    std::uint16_t address() const { return counter_; }
    std::uint16_t vcc_mv() const;        // 0 while off
    bool vpp_on() const;
    std::uint16_t vpp_level_mv() const;  // the latch's level, whether on or not
    bool bus_output() const { return ppi_.b_output; }
    // The data bus: the card's byte in output mode, else what the sockets drive (several
    // drivers: a low bit wins), 0xFF when nobody drives it.
    std::uint8_t data_bus() const;
    bool data_bus_driven() const;
    // A socket's pins, data pins included as the bus carries them.
    PinSet socket_pins(int socket) const;
    PinLevel pin(int socket, int pin) const { return socket_pins(socket)[pin]; }

    // --- the trace of port accesses (off until switched on) ---
    void set_tracing(bool on) { tracing_ = on; }
    bool tracing() const { return tracing_; }
    const std::vector<PortAccess>& trace() const { return trace_; }
    void clear_trace() { trace_.clear(); }
    // Counted whether tracing or not.
    std::uint64_t unanswered_accesses() const { return unanswered_; }
    std::uint64_t bad_mode_words() const { return bad_mode_words_; }

    // --- the pin-change log (off until switched on) ---
    // Switching it on records every pin's level at that moment, then every change.
    void set_pin_logging(bool on);
    const std::vector<PinChange>& pin_log() const { return pin_log_; }
    void clear_pin_log() { pin_log_.clear(); }
    std::vector<PinChange> pin_history(int socket, int pin) const;
    std::vector<Pulse> pulses(int socket, int pin, bool active_low) const {
        return pulses_of(pin_history(socket, pin), active_low);
    }

    // --- hazards, always recorded, each once when it begins ---
    const std::vector<Hazard>& hazards() const { return hazards_; }
    void clear_hazards() { hazards_.clear(); }
    std::string hazard_report() const { return describe(hazards_); }

    // --- the card's own stress (Vpp on pin 22 of a socket not selected, above the device's
    // rating there): counted per socket always, each onset kept in a log while tracing ---
    std::uint64_t stress_count(int socket) const { return sockets_.at(checked(socket)).stress; }
    const std::vector<CardStress>& stress_log() const { return stress_log_; }
    void clear_stress_log() { stress_log_.clear(); }
    // --- one observer (a signal trace), none by default; it must outlive its stay ---
    void set_observer(CardObserver* observer) { observer_ = observer; }

private:
    struct SocketState {
        int package = 0;  // the device's, read when it was plugged in
        int vcc_pin = 0;  // ... its own Vcc pin
        std::array<std::uint16_t, kSocketPinCount + 1> rating_mv{};  // ... each pin's rating
        std::uint16_t vpp_rating_mv = 0;  // ... the highest of them, its Vpp pin's
        PinSet applied;  // what the device was last told, in device pin numbers
        std::uint16_t oe = 0;  // ... and its pin 22 among them, as a socket pin
        std::uint32_t over = 0;  // pins above their rating now (bit n for pin n)
        std::size_t notes_seen = 0;  // of the device's pulse notes
        std::uint64_t stress = 0;
        bool vpp_without_vcc = false;
        bool contention = false;
    };

    int checked(int socket) const;
    std::uint8_t port_a_lines() const;
    std::uint8_t port_c_lines() const;
    struct PinCodes {
        std::uint16_t at[kSocketPinCount + 1];  // indexed by socket pin
    };
    void shared_pins(PinCodes& pins) const;
    std::uint16_t oe_code(int socket) const;
    bool vpp_reaches(int socket, int package_pins) const;
    void tell(int socket, const std::uint16_t* device_codes, std::uint32_t changed);
    void check_ratings(int socket, const std::uint16_t* device_codes, std::uint32_t changed);
    void take_pulse_notes(int socket);
    void record(std::uint16_t port, std::uint8_t value, Access access, AccessNote note);
    void write_control(std::uint8_t value);
    void drive_port_c(std::uint8_t before_lines);
    void update_sockets();
    void check_hazards(int socket, bool drives_bus);
    void raise(int socket, HazardKind kind, bool now, bool& was);
    Hazard hazard_now(int socket, HazardKind kind) const;
    void record_hazard(const Hazard& hazard);
    void log_pins();

    platform::BiosClock& clock_;
    std::uint16_t base_;
    int socket_count_;
    PpiState ppi_;
    std::uint8_t latch_ = 0;
    std::uint16_t counter_ = 0;
    std::uint64_t now_ = 0;
    std::array<SocketDevice*, kMaxSockets> devices_{};
    std::array<SocketState, kMaxSockets> sockets_{};
    bool socket_contention_ = false;
    std::uint64_t last_signals_ = ~0ull;  // the card's outputs when the sockets were last told
    PinCodes shared_{};                   // the pins every socket shares, as last told
    bool replug_ = false;                 // a socket changed hands: tell them all again
    bool mode_word_glitch_ = false;       // port A cleared by a mode word, not yet rewritten

    bool tracing_ = false;
    std::vector<PortAccess> trace_;
    std::uint64_t unanswered_ = 0;
    std::uint64_t bad_mode_words_ = 0;

    bool pin_logging_ = false;
    std::array<PinSet, kMaxSockets> logged_{};
    std::vector<PinChange> pin_log_;

    std::vector<Hazard> hazards_;
    std::vector<CardStress> stress_log_;
    CardObserver* observer_ = nullptr;
};

}  // namespace sim
