/*
 * Drives the programmer card through its shadow bytes: each helper changes bits of one shadow byte
 * and writes the whole byte, so the shadow must stay the only record of what the ports hold.
 * Power, chip enable and socket selects are bits of port A; the Vcc level and the address counter
 * are bits of port C; the latch carries the Vpp level and the pin routing. A change of data bus
 * direction sends the mode word and at once rewrites ports A and C. put_card_at_rest alone works
 * without the shadow, from values last written.
 */
#include "control/card/card.h"

namespace control {

namespace {
// Settling pauses, in no-op jumps.
constexpr unsigned kSelectSettle = 3;
// The pause between the mode word and each rewrite of ports A and C.
constexpr unsigned kRecoveryPause = 1;

void set_bits(std::uint8_t& byte, std::uint8_t mask) { byte = static_cast<std::uint8_t>(byte | mask); }
void clear_bits(std::uint8_t& byte, std::uint8_t mask) { byte = static_cast<std::uint8_t>(byte & ~mask); }

template <std::size_t N>
void select_fixed(Card& card) {
    select_socket(card, N);
}

// With the toggle, the pin 23 supply bit is cleared before the mode word and set again only after
// ports A and C are back, so the supply is off while the ports are cleared.
void switch_data_bus(Card& card, std::uint8_t mode, bool toggle_pin23_supply) {
    if (toggle_pin23_supply) {
        clear_bits(card.shadow.latch, LATCH_PIN23_SUPPLY);
        write_latch(card);
    }
    card.shadow.control = mode;
    write_control(card);
    // A mode word clears the 8255's output ports; put the control lines back at once.
    card.io.settle(kRecoveryPause);
    write_port_a(card);
    card.io.settle(kRecoveryPause);
    write_port_c(card);
    if (toggle_pin23_supply) {
        set_bits(card.shadow.latch, LATCH_PIN23_SUPPLY);
        write_latch(card);
    }
}

}  // namespace

CardPorts card_ports_for(std::uint16_t io_base) {
    // The five ports are consecutive: a base of 0x2A0 gives port A at 0x2A0 and the latch at
    // 0x2A4.
    return CardPorts{io_base, static_cast<std::uint16_t>(io_base + 1),
                     static_cast<std::uint16_t>(io_base + 2), static_cast<std::uint16_t>(io_base + 3),
                     static_cast<std::uint16_t>(io_base + 4)};
}

void write_port_a(Card& card) { card.io.out(card.ports.port_a, card.shadow.port_a); }
void write_port_b(Card& card) { card.io.out(card.ports.port_b, card.shadow.port_b); }
void write_port_c(Card& card) { card.io.out(card.ports.port_c, card.shadow.port_c); }
void write_control(Card& card) { card.io.out(card.ports.control_port, card.shadow.control); }
void write_latch(Card& card) { card.io.out(card.ports.latch_port, card.shadow.latch); }

void write_data(Card& card, std::uint8_t byte) {
    card.shadow.port_b = byte;
    write_port_b(card);
}

// A set PA_VCC_OFF or PA_VPP_OFF bit means the supply is off, so turning it on clears the bit.
void vcc_on(Card& card) {
    clear_bits(card.shadow.port_a, PA_VCC_OFF);
    write_port_a(card);
}
void vcc_off(Card& card) {
    set_bits(card.shadow.port_a, PA_VCC_OFF);
    write_port_a(card);
}
void vpp_on(Card& card) {
    clear_bits(card.shadow.port_a, PA_VPP_OFF);
    write_port_a(card);
}
void vpp_off(Card& card) {
    set_bits(card.shadow.port_a, PA_VPP_OFF);
    write_port_a(card);
}
void ce_on(Card& card) {
    set_bits(card.shadow.port_a, PA_CE);
    write_port_a(card);
}
void ce_off(Card& card) {
    clear_bits(card.shadow.port_a, PA_CE);
    write_port_a(card);
}

// A socket of 4 or more adds no bit but still writes port A and settles. Bits accumulate:
// selecting 0 then 2 leaves 0x05 until deselect_sockets clears all four.
void select_socket(Card& card, unsigned socket) {
    if (socket < 4) set_bits(card.shadow.port_a, static_cast<std::uint8_t>(PA_SOCKET1 << socket));
    write_port_a(card);
    card.io.settle(kSelectSettle);
}

void deselect_sockets(Card& card) {
    clear_bits(card.shadow.port_a, PA_SOCKETS);
    write_port_a(card);
}

void vcc_high(Card& card) {
    set_bits(card.shadow.port_c, PC_VCC_HIGH);
    write_port_c(card);
}
void vcc_normal(Card& card) {
    clear_bits(card.shadow.port_c, PC_VCC_HIGH);
    write_port_c(card);
}

// Two writes: the bit set, then cleared; address_next pulses the counter's clock the same way.
void address_reset(Card& card) {
    set_bits(card.shadow.port_c, PC_ADDR_RESET);
    write_port_c(card);
    clear_bits(card.shadow.port_c, PC_ADDR_RESET);
    write_port_c(card);
}

void address_next(Card& card) {
    set_bits(card.shadow.port_c, PC_ADDR_CLOCK);
    write_port_c(card);
    clear_bits(card.shadow.port_c, PC_ADDR_CLOCK);
    write_port_c(card);
}

// Each step costs two port writes, so seeking to 0xFFFF takes 131070 writes; a count of zero
// writes nothing.
void address_seek(Card& card, std::uint32_t count) {
    for (; count != 0; --count) address_next(card);
}

// Only the two low bits of level are kept: a level of 6 sets the field to 2.
void set_vpp_level(Card& card, std::uint16_t level) {
    card.shadow.latch =
        static_cast<std::uint8_t>((card.shadow.latch & ~LATCH_VPP_LEVEL) | (level & LATCH_VPP_LEVEL));
    write_latch(card);
}

// An out-of-range class gets pattern 0, the same routing as class 5; class 1 gives 0x24, the pin
// 27 PGM and pin 26 Vcc bits.
void set_socket_class(Card& card, unsigned socket_class) {
    std::uint8_t pattern = socket_class < SocketClassPattern.size() ? SocketClassPattern[socket_class] : 0;
    card.shadow.latch = static_cast<std::uint8_t>((card.shadow.latch & ~LATCH_ROUTING) | pattern);
    write_latch(card);
}

// The mode word goes out before ports A and C, since it clears the output ports; the card starts
// with both supplies off and the bus as input.
void card_init(Card& card) {
    card.shadow.latch = LATCH_PIN27_PGM | LATCH_PIN1_SUPPLY;
    card.shadow.port_a = PA_VCC_OFF | PA_VPP_OFF;
    card.shadow.port_c = PC_ALWAYS_SET;
    card.shadow.control = MODE_DATA_IN;
    write_latch(card);
    write_control(card);
    write_port_a(card);
    write_port_c(card);
}

// Leaves the latch and the bus direction as they are.
void card_idle(Card& card) {
    card.shadow.port_a = PA_VCC_OFF | PA_VPP_OFF;
    card.shadow.port_c = PC_ALWAYS_SET;
    write_port_a(card);
    write_port_c(card);
}

void data_bus_output(Card& card, bool toggle_pin23_supply) {
    switch_data_bus(card, MODE_DATA_OUT, toggle_pin23_supply);
}

void data_bus_input(Card& card, bool toggle_pin23_supply) {
    switch_data_bus(card, MODE_DATA_IN, toggle_pin23_supply);
}

std::uint8_t read_data_bus(Card& card) { return card.io.in(card.ports.port_b); }

const std::array<SocketSelect, 4> SocketSelectTable{select_fixed<0>, select_fixed<1>, select_fixed<2>,
                                                    select_fixed<3>};

// Order: Vpp off and PGM cleared with the other bits kept, then Vcc off too, then port A down to
// only the two off bits, which drops CE and every socket select.
void put_card_at_rest(platform::PortIo& io, const CardPorts& ports, std::uint8_t port_a_now,
                      std::uint8_t control_now) {
    std::uint8_t a = static_cast<std::uint8_t>(port_a_now | PA_VPP_OFF);
    clear_bits(a, PA_PGM);
    io.out(ports.port_a, a);
    a = static_cast<std::uint8_t>(a | PA_VCC_OFF);
    io.out(ports.port_a, a);
    io.out(ports.port_a, PA_VCC_OFF | PA_VPP_OFF);
    io.out(ports.port_c, PC_ALWAYS_SET);
    // Already input: no mode word is needed, and sending one would clear the ports again.
    if (control_now == MODE_DATA_IN) return;
    // The mode word clears ports A and C for a moment; rewrite them at once, as a bus switch does.
    io.out(ports.control_port, MODE_DATA_IN);
    io.out(ports.port_a, PA_VCC_OFF | PA_VPP_OFF);
    io.out(ports.port_c, PC_ALWAYS_SET);
}

}  // namespace control
