/*
 * Builds the programming and verify cycles of each device type. Tables indexed by family and then
 * by row choose the pulse routine and the verify read; the algorithm chooses the pulse width.
 * program_pulse turns the bus to output, writes the byte, runs the device's pulse and turns the
 * bus back to input, and each pulse is bracketed by setup and hold waits and timed so an over-long
 * one is counted. The power routines wrap a pass in 200-unit waits, and the read-pass routines
 * hold CE over the whole pass except for the address-latched family, which takes it per byte.
 */
#include "control/card/cycles.h"

#include "control/card/delay.h"
#include "control/card/program_algorithm.h"
#include "control/card/settle.h"

namespace control {

namespace {

constexpr unsigned kReadSettle = 2;  // no-op jumps before reading with CE

// In this family CE is asserted for each byte read, not held over the read pass.
constexpr std::uint16_t kAddressLatchedFamily = 1;

struct PulseWidth {
    void (*wait)(Timing&);
    std::uint64_t length_ns;
};

void set_port_a_bit(Card& card, std::uint8_t mask, bool on) {
    card.shadow.port_a = static_cast<std::uint8_t>(on ? (card.shadow.port_a | mask)
                                                      : (card.shadow.port_a & ~mask));
    write_port_a(card);
}

// Indexed by row, and paired by index with kGeneralReads: the two tables must keep the same length
// and order.
constexpr std::array<PulseCycle, 13> kGeneralPulses{
    pulse_ce_high, pulse_pgm, pulse_ce_vpp, pulse_ce_vpp, pulse_ce_vpp, pulse_pgm, pulse_pgm,
    pulse_pgm,     pulse_pgm, pulse_ce,     pulse_ce_vpp, pulse_ce_vpp, pulse_ce_vpp};
constexpr std::array<VerifyReadCycle, 13> kGeneralReads{
    read_settled, read_with_ce, read_with_ce, read_with_ce,    read_with_ce, read_with_ce, read_with_ce,
    read_with_ce, read_with_ce, read_settled, read_ce_settled, read_with_ce, read_with_ce};

constexpr std::array<PulseCycle, 2> kLatchedPulses{pulse_pgm, pulse_ce};
constexpr std::array<VerifyReadCycle, 2> kLatchedReads{read_with_ce, read_settled};

constexpr std::array<PulseCycle, 10> kNsCmosPulses{pulse_pgm, pulse_ce_vpp, pulse_pgm, pulse_pgm,
                                                   pulse_ce,  pulse_ce,     pulse_ce,  pulse_ce_vpp,
                                                   pulse_ce_vpp, pulse_pgm};
constexpr std::array<VerifyReadCycle, 10> kNsCmosReads{
    read_with_ce, read_with_ce, read_with_ce, read_with_ce, read_settled,
    read_settled, read_settled, read_with_ce, read_with_ce, read_with_ce};

// The pulse widths: NORMAL, INTL, QUICK, and NSCMOS with every algorithm that has none of its own.
constexpr std::array<PulseWidth, 4> kPulseWidths{{{delay_50ms, kDelay50msNs},
                                                  {delay_1ms, kDelay1msNs},
                                                  {delay_100us, kDelay100usNs},
                                                  {delay_500us, kDelay500usNs}}};

// Any algorithm without a case of its own, NSCMOS among them, gets the fourth entry, 500 us.
const PulseWidth& pulse_width(std::uint16_t algorithm) {
    switch (algorithm) {
        case ALGO_NORMAL:
            return kPulseWidths[0];
        case ALGO_INTL:
            return kPulseWidths[1];
        case ALGO_QUICK:
            return kPulseWidths[2];
        default:
            return kPulseWidths[3];
    }
}

// The pulse proper: `mask` of port A to `level`, the width, and back. Its true width, from the
// write that starts it to the write that ends it (each read as the write begins, so that the
// writes' own cost cancels out), is measured; a long one is counted.
void timed_pulse(CycleContext& ctx, std::uint8_t mask, bool level) {
    platform::BiosClock& clock = ctx.timing.clock;
    const std::uint64_t start = clock.now_ns();
    set_port_a_bit(ctx.card, mask, level);
    pulse_wait(ctx);
    const std::uint64_t end = clock.now_ns();
    set_port_a_bit(ctx.card, mask, !level);
    // The measured width is compared with the algorithm's nominal one; a pulse found long still
    // ends normally, only the counter rises.
    if (is_long_pulse(end - start, pulse_width(ctx.algorithm).length_ns)) ++ctx.timing.long_pulses;
}

}  // namespace

const std::array<std::span<const PulseCycle>, 3> ProgramPulseTable{kGeneralPulses, kLatchedPulses,
                                                                   kNsCmosPulses};
const std::array<std::span<const VerifyReadCycle>, 3> VerifyReadTable{kGeneralReads, kLatchedReads,
                                                                      kNsCmosReads};

// Only family 0, row 0 takes this path: its pulse drives CE high and its pin 23 supply is lifted
// around bus switches.
bool is_ce_high_device(const CycleContext& ctx) { return ctx.family == 0 && ctx.row == 0; }

void pulse_wait(CycleContext& ctx) { pulse_width(ctx.algorithm).wait(ctx.timing); }

std::uint64_t pulse_length_ns(std::uint16_t algorithm) { return pulse_width(algorithm).length_ns; }

namespace {

// Setup and hold: Vpp, OE and the data stay put around the pulse for the devices' minimum.
void setup_hold(CycleContext& ctx) { settle_ns(ctx.timing.clock, kPulseSetupHoldNs); }

}  // namespace

// Level false clears PA_CE, raising pin 20 from the low that programming_power_on set with ce_on;
// Vpp is switched around each pulse instead of for the whole pass.
void pulse_ce_high(CycleContext& ctx) {
    vpp_on(ctx.card);
    setup_hold(ctx);
    timed_pulse(ctx, PA_CE, false);
    setup_hold(ctx);
    vpp_off(ctx.card);
}

// CE is the pulse of the 2 KB CMOS parts, PGM that of the others.
void pulse_pgm(CycleContext& ctx) {
    // CE is held asserted around the PGM pulse, from before its start to after its end.
    setup_hold(ctx);
    set_port_a_bit(ctx.card, PA_CE, true);
    timed_pulse(ctx, PA_PGM, true);
    set_port_a_bit(ctx.card, PA_CE, false);
    setup_hold(ctx);
}

void pulse_ce(CycleContext& ctx) {
    setup_hold(ctx);
    timed_pulse(ctx, PA_CE, true);
    setup_hold(ctx);
}

void pulse_ce_vpp(CycleContext& ctx) {
    vpp_on(ctx.card);
    setup_hold(ctx);
    timed_pulse(ctx, PA_CE, true);
    setup_hold(ctx);
    vpp_off(ctx.card);
}

// No CE; the socket's output is given 100 us before the bus is read.
std::uint8_t read_settled(CycleContext& ctx, unsigned socket) {
    select_socket(ctx.card, socket);
    delay_100us(ctx.timing);
    std::uint8_t byte = read_data_bus(ctx.card);
    deselect_sockets(ctx.card);
    return byte;
}

// CE comes on before the select, and only a short settle follows.
std::uint8_t read_with_ce(CycleContext& ctx, unsigned socket) {
    ce_on(ctx.card);
    select_socket(ctx.card, socket);
    ctx.card.io.settle(kReadSettle);
    std::uint8_t byte = read_data_bus(ctx.card);
    deselect_sockets(ctx.card);
    ce_off(ctx.card);
    return byte;
}

// The select comes first, then CE, then the full 100 us wait; the teardown reverses that order.
std::uint8_t read_ce_settled(CycleContext& ctx, unsigned socket) {
    select_socket(ctx.card, socket);
    ce_on(ctx.card);
    delay_100us(ctx.timing);
    std::uint8_t byte = read_data_bus(ctx.card);
    ce_off(ctx.card);
    deselect_sockets(ctx.card);
    return byte;
}

PulseCycle pulse_cycle_for(const CycleContext& ctx) {
    return ProgramPulseTable.at(ctx.family)[ctx.row];
}

// The pin 23 flag is the same for both switches, so the supply is lifted around each of them
// alike.
void program_pulse(CycleContext& ctx, std::uint8_t byte) {
    bool lift_pin23 = is_ce_high_device(ctx);
    data_bus_output(ctx.card, lift_pin23);
    write_data(ctx.card, byte);
    pulse_cycle_for(ctx)(ctx);
    data_bus_input(ctx.card, lift_pin23);
}

std::uint8_t verify_read(CycleContext& ctx, unsigned socket) {
    return VerifyReadTable.at(ctx.family)[ctx.row](ctx, socket);
}

// The CE-high device asserts CE here instead of Vpp, whose pulse routine switches Vpp itself;
// either way 200 units pass before the first pulse.
void programming_power_on(CycleContext& ctx) {
    if (is_ce_high_device(ctx))
        ce_on(ctx.card);
    else
        vpp_on(ctx.card);
    wait_units(ctx.timing, 200);
}

// Vpp drops first and settles its 200 units before the CE-high device's CE is released.
void programming_power_off(CycleContext& ctx) {
    vpp_off(ctx.card);
    wait_units(ctx.timing, 200);
    if (is_ce_high_device(ctx)) ce_off(ctx.card);
}

// The counter is reset and then clocked forward: a start of 0x100 takes 256 clock pulses.
void begin_read_pass(CycleContext& ctx, std::uint32_t start_address) {
    if (ctx.family != kAddressLatchedFamily) ce_on(ctx.card);
    address_reset(ctx.card);
    address_seek(ctx.card, start_address);
}

std::uint8_t read_socket(CycleContext& ctx, unsigned socket) {
    select_socket(ctx.card, socket);
    std::uint8_t byte = read_data_bus(ctx.card);
    deselect_sockets(ctx.card);
    return byte;
}

// Paired with end_byte_read; for every other family both do nothing, as CE is held by
// begin_read_pass.
void begin_byte_read(CycleContext& ctx) {
    if (ctx.family == kAddressLatchedFamily) ce_on(ctx.card);
}

void end_byte_read(CycleContext& ctx) {
    if (ctx.family == kAddressLatchedFamily) ce_off(ctx.card);
}

void end_read_pass(CycleContext& ctx) {
    deselect_sockets(ctx.card);
    if (ctx.family != kAddressLatchedFamily) ce_off(ctx.card);
}

}  // namespace control
