#pragma once
// Per-socket outcome of the last gang pass.

#include <array>
#include <cstdint>

namespace control {

struct SocketResult {
    std::uint16_t failed = 0;
    std::uint32_t last_address = 0;  // last address checked; the first failing one if failed
};

using SocketResults = std::array<SocketResult, 4>;

}  // namespace control
