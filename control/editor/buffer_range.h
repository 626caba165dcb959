#pragma once
// Editor addresses are 32-bit, the buffer ends at FFFF: every range is cut at the buffer's last
// byte, so that no command reads or writes outside it and none runs through 4 G addresses.

#include <cstdint>
#include <optional>

#include "control/core/programmer.h"

namespace control {

inline constexpr std::uint32_t kBufferLast = kBufferSize - 1;

struct BufferRange {
    std::uint32_t first;
    std::uint32_t last;  // inclusive, first <= last <= kBufferLast
    std::uint32_t size() const { return last - first + 1; }
};

// start..end with the part beyond the buffer dropped; nothing when start lies beyond the
// buffer or end below start.
inline std::optional<BufferRange> clip_to_buffer(std::uint32_t start, std::uint32_t end) {
    if (start > kBufferLast || end < start) return std::nullopt;
    return BufferRange{start, end < kBufferLast ? end : kBufferLast};
}

}  // namespace control
