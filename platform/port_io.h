#pragma once
// Byte-wide I/O ports, as the programmer card is reached.

#include <cstdint>

namespace platform {

class PortIo {
public:
    virtual ~PortIo() = default;
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
    virtual std::uint8_t in(std::uint16_t port) = 0;
    // A settling pause of `jumps` no-op jumps between port accesses (a few bus cycles).
    virtual void settle(unsigned jumps) = 0;
};

}  // namespace platform
