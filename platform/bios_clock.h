#pragma once
// The BIOS time-of-day count (18.2065 ticks a second) and the two busy loops that run on it:
// the calibration's counting loop and the delay loop. They live side by side here so that one
// pass of either costs the same.

#include <cstdint>

namespace platform {

constexpr double kTicksPerSecond = 18.2065;

class BiosClock {
public:
    virtual ~BiosClock() = default;
    // The 32-bit tick count.
    virtual std::uint32_t read_ticks() = 0;
    // Counting loop: read the clock while it equals `reference`; returns the number of reads
    // that still equalled it (the first differing read is not counted).
    virtual std::uint32_t count_passes_while(std::uint32_t reference) = 0;
    // Delay loop: `passes` passes, each one clock read compared with `reference`.
    virtual void wait_passes(std::uint32_t passes, std::uint32_t reference) = 0;
    // Time in nanoseconds since an arbitrary origin, for traces and timestamps.
    virtual std::uint64_t now_ns() = 0;
    // Charges work that takes time on the real machine (a port access, a settling pause).
    // Virtual time advances by `ns`; real time needs no help.
    virtual void charge_ns(std::uint64_t ns) = 0;
};

// Ticks from the host's monotonic clock.
class RealBiosClock : public BiosClock {
public:
    std::uint32_t read_ticks() override;
    std::uint32_t count_passes_while(std::uint32_t reference) override;
    void wait_passes(std::uint32_t passes, std::uint32_t reference) override;
    std::uint64_t now_ns() override;
    void charge_ns(std::uint64_t) override {}
};

// Virtual time: every clock read costs `read_cost_ns`; waits advance time at once.
class VirtualBiosClock : public BiosClock {
public:
    explicit VirtualBiosClock(std::uint64_t read_cost_ns = 1000, std::uint64_t start_ns = 0)
        : read_cost_ns_(read_cost_ns), now_(start_ns) {}
    std::uint32_t read_ticks() override;
    std::uint32_t count_passes_while(std::uint32_t reference) override;
    void wait_passes(std::uint32_t passes, std::uint32_t reference) override;
    std::uint64_t now_ns() override { return now_; }
    void charge_ns(std::uint64_t ns) override { now_ += ns; }

    std::uint64_t read_cost_ns() const { return read_cost_ns_; }
    std::uint64_t total_waited_passes() const { return waited_passes_; }

private:
    std::uint64_t read_cost_ns_;
    std::uint64_t now_;
    std::uint64_t waited_passes_ = 0;
};

// Tick count at a time in nanoseconds.
std::uint32_t ticks_at(std::uint64_t ns);

}  // namespace platform
