#pragma once
// Device access cycles: walking addresses, reading a socket, one program pulse, switching the
// supplies around a programming pass. Which pulse and which read a device needs is chosen by
// family and type row from two tables of routines; the pulse width by the algorithm.

#include <array>
#include <cstdint>
#include <span>

#include "control/card/card.h"
#include "control/card/program_algorithm.h"
#include "control/timing/timing.h"

namespace control {

// The card, its timing and the selected device (family, type row, algorithm of the family).
struct CycleContext {
    Card& card;
    Timing& timing;
    std::uint16_t family;
    std::uint16_t row;
    std::uint16_t algorithm;
};

// Family 0 row 0, the 2 KB part programmed with CE high and Vpp pulsed.
bool is_ce_high_device(const CycleContext& ctx);

// The pulse width the algorithm asks for. Every pulse's true width is measured, and one that
// ran more than a tenth over its length is counted in `Timing::long_pulses`.
void pulse_wait(CycleContext& ctx);
std::uint64_t pulse_length_ns(std::uint16_t algorithm);

// One pulse on all sockets at once.
void pulse_ce_high(CycleContext& ctx);
void pulse_pgm(CycleContext& ctx);
void pulse_ce(CycleContext& ctx);
void pulse_ce_vpp(CycleContext& ctx);

// A read of socket n between program pulses.
std::uint8_t read_settled(CycleContext& ctx, unsigned socket);
std::uint8_t read_with_ce(CycleContext& ctx, unsigned socket);
std::uint8_t read_ce_settled(CycleContext& ctx, unsigned socket);

using PulseCycle = void (*)(CycleContext&);
using VerifyReadCycle = std::uint8_t (*)(CycleContext&, unsigned);
// Indexed by family, then by type row.
extern const std::array<std::span<const PulseCycle>, 3> ProgramPulseTable;
extern const std::array<std::span<const VerifyReadCycle>, 3> VerifyReadTable;

PulseCycle pulse_cycle_for(const CycleContext& ctx);

// Data on the bus, one pulse, bus back to input.
void program_pulse(CycleContext& ctx, std::uint8_t byte);
std::uint8_t verify_read(CycleContext& ctx, unsigned socket);

// The programming supply on (Vpp, or CE for the CE-high device) with 200 ms to settle; off.
void programming_power_on(CycleContext& ctx);
void programming_power_off(CycleContext& ctx);

// Read passes. Family 1 (address-latched parts) takes CE around each byte instead of holding
// it for the whole pass: use begin_byte_read / end_byte_read around each byte's reads.
void begin_read_pass(CycleContext& ctx, std::uint32_t start_address);
std::uint8_t read_socket(CycleContext& ctx, unsigned socket);
void begin_byte_read(CycleContext& ctx);
void end_byte_read(CycleContext& ctx);
void end_read_pass(CycleContext& ctx);

}  // namespace control
