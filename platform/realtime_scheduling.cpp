#include "platform/realtime_scheduling.h"

#include <sys/mman.h>

#include <algorithm>

namespace platform {

namespace {

// Above ordinary work, below the kernel's interrupt threads.
constexpr int kPassPriority = 40;

}  // namespace

void RealTimeScheduling::enter() {
    if (depth_++ != 0) return;
    // MCL_ONFAULT: keep what is resident and what the pass touches, without faulting in every
    // mapping (a sanitizer's shadow memory would take the machine's whole memory).
    locked_ = mlockall(MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) == 0;
    old_policy_ = sched_getscheduler(0);
    raised_ = false;
    if (old_policy_ < 0 || sched_getparam(0, &old_param_) != 0) return;
    sched_param param{};
    param.sched_priority = std::min(kPassPriority, sched_get_priority_max(SCHED_FIFO));
    // A program started later never inherits the priority.
    raised_ = sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

void RealTimeScheduling::leave() {
    if (depth_ == 0 || --depth_ != 0) return;
    if (raised_) sched_setscheduler(0, old_policy_, &old_param_);
    if (locked_) munlockall();
    raised_ = false;
    locked_ = false;
}

}  // namespace platform
