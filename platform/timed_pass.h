#pragma once
// A device pass whose waits must hold their length: on the real clock it runs with locked memory
// and a real-time priority where the system grants them, and returns to normal however it ends
// (its end, an error thrown through it, an unwinding signal guard).

#include "platform/bios_clock.h"

namespace platform {

class TimedPassScope {
  public:
    explicit TimedPassScope(BiosClock& clock) : clock_(clock) { clock_.begin_timed_pass(); }
    ~TimedPassScope() { clock_.end_timed_pass(); }
    TimedPassScope(const TimedPassScope&) = delete;
    TimedPassScope& operator=(const TimedPassScope&) = delete;

  private:
    BiosClock& clock_;
};

}  // namespace platform
