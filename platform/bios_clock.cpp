#include "platform/bios_clock.h"

#include <chrono>

namespace platform {

std::uint32_t ticks_at(std::uint64_t ns) {
    // ticks = ns * 18.2065 / 1e9, exact in integers: ns * 182065 / 1e13.
    unsigned __int128 scaled = static_cast<unsigned __int128>(ns) * 182065u;
    return static_cast<std::uint32_t>(scaled / 10000000000000ull);
}

std::uint64_t RealBiosClock::now_ns() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::uint32_t RealBiosClock::read_ticks() { return ticks_at(now_ns()); }

std::uint32_t RealBiosClock::count_passes_while(std::uint32_t reference) {
    std::uint32_t passes = 0;
    while (read_ticks() == reference) ++passes;
    return passes;
}

void RealBiosClock::wait_passes(std::uint32_t passes, std::uint32_t reference) {
    // Same work per pass as the counting loop: one read, one comparison.
    volatile bool same = false;
    for (; passes != 0; --passes) same = (read_ticks() == reference);
    (void)same;
}

std::uint32_t VirtualBiosClock::read_ticks() {
    std::uint32_t ticks = ticks_at(now_);
    now_ += read_cost_ns_;
    return ticks;
}

std::uint32_t VirtualBiosClock::count_passes_while(std::uint32_t reference) {
    std::uint32_t passes = 0;
    while (read_ticks() == reference) ++passes;
    return passes;
}

void VirtualBiosClock::wait_passes(std::uint32_t passes, std::uint32_t) {
    waited_passes_ += passes;
    now_ += static_cast<std::uint64_t>(passes) * read_cost_ns_;
}

}  // namespace platform
