#pragma once
// Locked memory and a real-time scheduling priority for the calling thread while a timed pass
// runs, and back to what it was afterwards. Where the system refuses either (no privilege), the
// pass runs without it, as an ordinary process.

#include <sched.h>

namespace platform {

class RealTimeScheduling {
  public:
    // Passes may nest; only the outermost one changes anything.
    void enter();
    void leave();

    bool priority_raised() const { return raised_; }
    bool memory_locked() const { return locked_; }

  private:
    int depth_ = 0;
    bool raised_ = false;
    bool locked_ = false;
    int old_policy_ = SCHED_OTHER;
    sched_param old_param_{};
};

}  // namespace platform
