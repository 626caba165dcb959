#pragma once
// The real programmer card: byte-wide in/out at its five ports, granted by ioperm. Linux on x86
// only, and only for a process allowed raw I/O (root).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/port_io.h"

namespace platform {

class LinuxPortIo : public PortIo {
public:
    static constexpr int kPortCount = 5;  // base+0 to base+4
    // The base addresses the card can be set to: the ISA expansion range above the
    // motherboard's ports, in steps of 8 (the card decodes address lines A3-A9).
    static constexpr std::uint16_t kLowestBase = 0x200;
    static constexpr std::uint16_t kHighestBase = 0x3F8;
    static constexpr std::uint16_t kBaseStep = 8;
    static bool card_base(std::uint16_t base) {
        return base >= kLowestBase && base <= kHighestBase && base % kBaseStep == 0;
    }
    // Time one no-op jump of a settling pause takes at least.
    static constexpr std::uint64_t kSettleJumpNs = 250;

    // Asks for the ports base..base+4. On refusal returns nullptr and sets `error`, e.g.
    // "cannot open I/O ports 0x2A0-0x2A4: Operation not permitted (run as root)". A base the
    // card cannot be set to is refused before any port is asked for: the ports there belong to
    // another device.
    static std::unique_ptr<LinuxPortIo> open(std::uint16_t base, std::string& error);
    ~LinuxPortIo() override;
    LinuxPortIo(const LinuxPortIo&) = delete;
    LinuxPortIo& operator=(const LinuxPortIo&) = delete;

    // Ports outside the five granted are not touched (the processor would fault): writes are
    // dropped and reads give 0xFF, as from an empty slot.
    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void settle(unsigned jumps) override;

private:
    explicit LinuxPortIo(std::uint16_t base) : base_(base) {}
    bool granted(std::uint16_t port) const {
        return static_cast<std::uint16_t>(port - base_) < kPortCount;
    }

    std::uint16_t base_;
};

}  // namespace platform
