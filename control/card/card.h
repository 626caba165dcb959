#pragma once
// The programmer card: an 8255 at io_base+0..3 and the output latch at io_base+4. Output
// ports are never read back: every change is made in a shadow byte and the whole byte written.

#include <array>
#include <cstdint>

#include "platform/guarded_port_io.h"
#include "platform/port_io.h"

namespace control {

struct CardPorts {
    std::uint16_t port_a = 0;        // control lines
    std::uint16_t port_b = 0;        // data bus D0-D7
    std::uint16_t port_c = 0;        // bits 4-7: Vcc level, address counter
    std::uint16_t control_port = 0;  // 8255 mode words
    std::uint16_t latch_port = 0;    // Vpp level and socket pin routing
};

CardPorts card_ports_for(std::uint16_t io_base);

struct PortShadow {
    std::uint8_t port_a = 0;
    std::uint8_t port_b = 0;
    std::uint8_t port_c = 0;
    std::uint8_t control = 0;
    std::uint8_t latch = 0;
};

// 8255 mode words (both groups mode 0; port C bits 0-3 input).
constexpr std::uint8_t MODE_DATA_OUT = 0x81;  // port B output
constexpr std::uint8_t MODE_DATA_IN = 0x83;   // port B input

// Port A.
constexpr std::uint8_t PA_SOCKET1 = 0x01;  // 1: socket 1's pin 22 (OE) low
constexpr std::uint8_t PA_SOCKET2 = 0x02;
constexpr std::uint8_t PA_SOCKET3 = 0x04;
constexpr std::uint8_t PA_SOCKET4 = 0x08;
constexpr std::uint8_t PA_SOCKETS = 0x0F;
constexpr std::uint8_t PA_VCC_OFF = 0x10;
constexpr std::uint8_t PA_VPP_OFF = 0x20;
constexpr std::uint8_t PA_PGM = 0x40;
constexpr std::uint8_t PA_CE = 0x80;  // 1: pin 20 low

// Port C outputs.
constexpr std::uint8_t PC_ALWAYS_SET = 0x10;
constexpr std::uint8_t PC_VCC_HIGH = 0x20;
constexpr std::uint8_t PC_ADDR_RESET = 0x40;
constexpr std::uint8_t PC_ADDR_CLOCK = 0x80;

// Latch.
constexpr std::uint8_t LATCH_VPP_LEVEL = 0x03;
constexpr std::uint8_t LATCH_PIN27_PGM = 0x04;
constexpr std::uint8_t LATCH_PIN1_SUPPLY = 0x08;
constexpr std::uint8_t LATCH_PIN23_SUPPLY = 0x10;
constexpr std::uint8_t LATCH_PIN26_VCC = 0x20;
constexpr std::uint8_t LATCH_ROUTING = 0x3C;

// Latch bits 2-5 for each socket class (2 KB ... 64 KB devices).
constexpr std::array<std::uint8_t, 6> SocketClassPattern{0x3C, 0x24, 0x0C, 0x0C, 0x08, 0x00};

struct Card {
    explicit Card(platform::PortIo& port_io) : io(port_io) {}
    platform::PortIo& io;
    CardPorts ports;
    PortShadow shadow;
};

void write_port_a(Card& card);
void write_port_b(Card& card);
void write_port_c(Card& card);
void write_control(Card& card);
void write_latch(Card& card);
void write_data(Card& card, std::uint8_t byte);

void vcc_on(Card& card);
void vcc_off(Card& card);
void vpp_on(Card& card);
void vpp_off(Card& card);
void ce_on(Card& card);
void ce_off(Card& card);
void select_socket(Card& card, unsigned socket);  // adds to earlier selections
void deselect_sockets(Card& card);
void vcc_high(Card& card);
void vcc_normal(Card& card);
void address_reset(Card& card);
void address_next(Card& card);
void address_seek(Card& card, std::uint32_t count);  // count clock pulses, no reset
void set_vpp_level(Card& card, std::uint16_t level);
void set_socket_class(Card& card, unsigned socket_class);
void card_init(Card& card);
void card_idle(Card& card);
// Switch the data bus direction. `toggle_pin23_supply`: the 2 KB device whose pin 23 supply
// must be lifted while the mode word clears the ports (the caller knows which device that is).
void data_bus_output(Card& card, bool toggle_pin23_supply);
void data_bus_input(Card& card, bool toggle_pin23_supply);
std::uint8_t read_data_bus(Card& card);

// Selection routine of each socket, indexed by socket number.
using SocketSelect = void (*)(Card&);
extern const std::array<SocketSelect, 4> SocketSelectTable;

// Puts a card at rest from outside the program's normal flow (the signal path): Vpp off, then
// Vcc off, CE high, no socket selected, data bus input. Uses no shadow: `port_a_now` and
// `control_now` are the values last written to port A and to the control port.
void put_card_at_rest(platform::PortIo& io, const CardPorts& ports, std::uint8_t port_a_now,
                      std::uint8_t control_now);

// The kill path: takes the ports from the program for good (between two of its accesses), puts
// the card at rest if the program had touched it, then runs `then` with the ports still held.
template <typename Then>
void seize_card_at_rest(platform::GuardedPortIo& guarded, const CardPorts& ports, Then&& then) {
    guarded.seize([&](platform::PortIo& raw, platform::GuardedPortIo& g) {
        if (auto a = g.last_written(0)) put_card_at_rest(raw, ports, *a, g.last_written(3).value_or(MODE_DATA_IN));
        then();
    });
}

}  // namespace control
