#include "platform/bios_clock.h"

namespace platform {

std::uint32_t ticks_at(std::uint64_t ns) {
    // ticks = ns * 18.2065 / 1e9, exact in integers: ns * 182065 / 1e13, taken in two parts
    // so that no product passes 64 bits (the remainder's product stays below 1.9e18).
    constexpr std::uint64_t kScale = 10000000000000ull;
    const std::uint64_t whole = ns / kScale, rest = ns % kScale;
    return static_cast<std::uint32_t>(whole * 182065u + rest * 182065u / kScale);
}

std::uint32_t RealBiosClock::read_ticks() {
    return ticks_at(now_ns());
}

void RealBiosClock::wait_ns(std::uint64_t ns) {
    if (ns == 0) return;
    wait_until(monotonic_, monotonic_.now_ns() + ns);
}

std::uint32_t VirtualBiosClock::read_ticks() {
    std::uint32_t ticks = ticks_at(now_);
    now_ += read_cost_ns_;
    return ticks;
}

void VirtualBiosClock::wait_ns(std::uint64_t ns) {
    waited_ns_ += ns;
    now_ += ns;
}

}  // namespace platform
