#pragma once
// Waiting to a deadline on a monotonic clock: late at worst, never early. A long wait sleeps
// through most of its length and spins the rest, so it costs little CPU and still ends within a
// spin of its deadline; a short wait only spins.

#include <cstdint>

namespace platform {

class MonotonicClock {
  public:
    virtual ~MonotonicClock() = default;
    virtual std::uint64_t now_ns() = 0;
    // Sleeps until about `deadline_ns`; may come back early (a signal) or late (the scheduler).
    virtual void sleep_until_ns(std::uint64_t deadline_ns) = 0;
    // One turn of a spin: a hint to the processor, nothing more.
    virtual void spin() {}
};

// Within this much of the deadline a wait spins; before that it sleeps. Covers the usual
// wake-up delay of a sleeping thread (timer slack and the scheduler's latency).
constexpr std::uint64_t kSpinWindowNs = 300'000;

// Returns the clock's reading at the return, which is never below `deadline_ns`.
std::uint64_t wait_until(MonotonicClock& clock, std::uint64_t deadline_ns);

// CLOCK_MONOTONIC, absolute-time sleeps.
class SystemMonotonicClock : public MonotonicClock {
  public:
    std::uint64_t now_ns() override;
    void sleep_until_ns(std::uint64_t deadline_ns) override;
    void spin() override;
};

}  // namespace platform
