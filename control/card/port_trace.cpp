#include "control/card/port_trace.h"

#include "control/card/card.h"

namespace control {

namespace {

struct BitName {
    std::uint8_t mask;
    const char* name;
};

struct RegisterName {
    const char* scope;
    const char* byte;
    std::uint8_t floating;  // bits that are not outputs of the card
    BitName bits[8];        // the named bits; a zero mask ends the list
};

enum : std::size_t { kPortA, kPortB, kPortC, kControl, kLatch };

// In the order of the ports from base+0 to base+4.
constexpr RegisterName kRegisters[] = {
    {"port_a",
     "PA",
     0x00,
     {{PA_SOCKET1, "PA_SOCKET1"},
      {PA_SOCKET2, "PA_SOCKET2"},
      {PA_SOCKET3, "PA_SOCKET3"},
      {PA_SOCKET4, "PA_SOCKET4"},
      {PA_VCC_OFF, "PA_VCC_OFF"},
      {PA_VPP_OFF, "PA_VPP_OFF"},
      {PA_PGM, "PA_PGM"},
      {PA_CE, "PA_CE"}}},
    {"port_b",
     "PB",
     0x00,
     {{0x01, "D0"},
      {0x02, "D1"},
      {0x04, "D2"},
      {0x08, "D3"},
      {0x10, "D4"},
      {0x20, "D5"},
      {0x40, "D6"},
      {0x80, "D7"}}},
    {"port_c",
     "PC",
     0x0F,
     {{PC_ALWAYS_SET, "PC4"},
      {PC_VCC_HIGH, "PC_VCC_HIGH"},
      {PC_ADDR_RESET, "PC_ADDR_RESET"},
      {PC_ADDR_CLOCK, "PC_ADDR_CLOCK"}}},
    {"control", "MODE", 0x00, {}},
    {"latch",
     "LATCH",
     0x00,
     {{LATCH_PIN27_PGM, "LATCH_PIN27_PGM"},
      {LATCH_PIN1_SUPPLY, "LATCH_PIN1_SUPPLY"},
      {LATCH_PIN23_SUPPLY, "LATCH_PIN23_SUPPLY"},
      {LATCH_PIN26_VCC, "LATCH_PIN26_VCC"}}},
};

constexpr std::uint8_t kModeWord = 0x80;       // a control write with bit 7 clear sets one bit of C
constexpr std::uint8_t kModePortBInput = 0x02;

}  // namespace

PortTrace::PortTrace(std::unique_ptr<platform::PortIo> inner, platform::BiosClock& clock,
                     std::uint16_t io_base, std::unique_ptr<platform::VcdWriter> vcd,
                     std::optional<platform::TraceZone> zone, std::string_view version)
    : inner_(std::move(inner)), clock_(clock), base_(io_base), vcd_(std::move(vcd)), gate_(zone) {
    declare();
    gate_.follow(*vcd_, std::nullopt);
    vcd_->begin(clock_.now_ns(), version);
}

void PortTrace::declare() {
    platform::VcdWriter& vcd = *vcd_;
    for (std::size_t r = 0; r < registers_.size(); ++r) {
        const RegisterName& names = kRegisters[r];
        vcd.scope(names.scope);
        registers_[r].byte = vcd.wire(names.byte, 8);
        for (std::size_t b = 0; b < 8 && names.bits[b].mask; ++b)
            registers_[r].bits[b] = vcd.wire(names.bits[b].name);
        if (r == kPortB) {
            read_ = vcd.wire("read", 8);
            read_at_ = vcd.event("read_at");
        }
        if (r == kControl) bus_out_signal_ = vcd.wire("bus_out");
        if (r == kLatch) vpp_level_ = vcd.wire("LATCH_VPP_LEVEL", 2);
        vcd.end_scope();
    }
    vcd.scope("card");
    counter_signal_ = vcd.wire("counter", 16);
    gate_.declare(vcd);
    vcd.end_scope();
}

void PortTrace::out(std::uint16_t port, std::uint8_t value) {
    inner_->out(port, value);
    const auto offset = static_cast<std::uint16_t>(port - base_);
    if (offset >= registers_.size()) return;  // not the card's

    const std::optional<std::uint8_t> c_before = registers_[kPortC].value;
    if (offset == kControl && (value & kModeWord)) {
        // The 8255 clears its output latches when it takes a mode word.
        registers_[kControl].value = value;
        registers_[kPortA].value = registers_[kPortB].value = registers_[kPortC].value = 0;
        bus_out_ = !(value & kModePortBInput);
    } else if (offset == kControl) {
        // Bit set/reset: bits 1-3 name a bit of port C, bit 0 its new value.
        const auto bit = static_cast<std::uint8_t>(1u << ((value >> 1) & 7));
        const std::uint8_t c = registers_[kPortC].value.value_or(0);
        registers_[kPortC].value = static_cast<std::uint8_t>((value & 1) ? (c | bit) : (c & ~bit));
    } else {
        registers_[offset].value = value;
    }

    // The counter is held at 0 while its clear line is high and counts on the rising edge of its
    // clock line.
    if (const auto c = registers_[kPortC].value) {
        if (*c & PC_ADDR_RESET) {
            counter_ = 0;
        } else if ((*c & PC_ADDR_CLOCK) && !(c_before.value_or(0) & PC_ADDR_CLOCK) && counter_) {
            counter_ = static_cast<std::uint16_t>(*counter_ + 1);
        }
    }

    vcd_->at(clock_.now_ns());
    gate_.follow(*vcd_, counter_);
    show();
}

std::uint8_t PortTrace::in(std::uint16_t port) {
    const std::uint8_t value = inner_->in(port);
    if (port == base_ + 1) {
        vcd_->at(clock_.now_ns());
        gate_.follow(*vcd_, counter_);
        vcd_->set(read_, value);
        vcd_->trigger(read_at_);
    }
    return value;
}

void PortTrace::show() {
    platform::VcdWriter& vcd = *vcd_;
    for (std::size_t r = 0; r < registers_.size(); ++r) {
        const Register& reg = registers_[r];
        if (!reg.value) continue;
        const RegisterName& names = kRegisters[r];
        // The data bus carries the card's byte only while port B is an output.
        const std::uint8_t floating = r == kPortB && !bus_out_ ? 0xFF : names.floating;
        vcd.set(reg.byte, *reg.value, floating);
        for (std::size_t b = 0; b < 8 && names.bits[b].mask; ++b)
            vcd.set(reg.bits[b], (*reg.value & names.bits[b].mask) != 0,
                    (floating & names.bits[b].mask) != 0);
    }
    if (registers_[kControl].value) vcd.set(bus_out_signal_, bus_out_);
    if (const auto latch = registers_[kLatch].value) vcd.set(vpp_level_, *latch & LATCH_VPP_LEVEL);
    if (counter_) vcd.set(counter_signal_, *counter_);
}

}  // namespace control
