#pragma once
// The BIOS time-of-day count (18.2065 ticks a second) and the timed waits of the card and the
// console. A wait lasts at least its length on every clock: the real clock waits to a deadline
// on the monotonic clock, the virtual clock advances by exactly the length.

#include <cstdint>

#include "platform/deadline_wait.h"
#include "platform/realtime_scheduling.h"

namespace platform {

constexpr double kTicksPerSecond = 18.2065;

class BiosClock {
  public:
    virtual ~BiosClock() = default;
    // The 32-bit tick count.
    virtual std::uint32_t read_ticks() = 0;
    // Waits `ns` nanoseconds or a little more, never less.
    virtual void wait_ns(std::uint64_t ns) = 0;
    // Time in nanoseconds since an arbitrary origin, for traces, timestamps and pulse widths.
    virtual std::uint64_t now_ns() = 0;
    // Charges work that takes time on the real machine (a port access, a settling pause).
    // Virtual time advances by `ns`; real time needs no help.
    virtual void charge_ns(std::uint64_t ns) = 0;
    // Around a device pass whose waits must hold (see TimedPassScope).
    virtual void begin_timed_pass() {}
    virtual void end_timed_pass() {}
};

// The host's monotonic clock.
class RealBiosClock : public BiosClock {
  public:
    std::uint32_t read_ticks() override;
    void wait_ns(std::uint64_t ns) override;
    std::uint64_t now_ns() override { return monotonic_.now_ns(); }
    void charge_ns(std::uint64_t) override {}
    void begin_timed_pass() override { scheduling_.enter(); }
    void end_timed_pass() override { scheduling_.leave(); }

    const RealTimeScheduling& scheduling() const { return scheduling_; }

  private:
    SystemMonotonicClock monotonic_;
    RealTimeScheduling scheduling_;
};

// Virtual time: every clock read costs `read_cost_ns`; waits advance time at once.
class VirtualBiosClock : public BiosClock {
  public:
    explicit VirtualBiosClock(std::uint64_t read_cost_ns = 1000, std::uint64_t start_ns = 0)
        : read_cost_ns_(read_cost_ns), now_(start_ns) {}
    std::uint32_t read_ticks() override;
    void wait_ns(std::uint64_t ns) override;
    std::uint64_t now_ns() override { return now_; }
    void charge_ns(std::uint64_t ns) override { now_ += ns; }

    std::uint64_t read_cost_ns() const { return read_cost_ns_; }
    std::uint64_t total_waited_ns() const { return waited_ns_; }

  private:
    std::uint64_t read_cost_ns_;
    std::uint64_t now_;
    std::uint64_t waited_ns_ = 0;
};

// Tick count at a time in nanoseconds.
std::uint32_t ticks_at(std::uint64_t ns);

}  // namespace platform
