/*
 * Checks that entering real-time scheduling switches the process to SCHED_FIFO only where the
 * system grants it, that nested enter and leave calls are counted so only the last leave brings
 * back the earlier policy and priority, and that an extra leave is ignored. A second test lowers
 * the real-time and memory-lock limits in a forked child, dropping root if present, and expects
 * nothing to change. Every comparison goes through current_policy, which masks the reset-on-fork
 * flag.
 */
#include "platform/realtime_scheduling.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Policy {
    int policy;
    int priority;
    bool operator==(const Policy&) const = default;
};

Policy current_policy() {
    sched_param param{};
    sched_getparam(0, &param);
    // The reset-on-fork flag is masked off so that a policy carrying it still compares equal to
    // the same policy without it.
    return {sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, param.sched_priority};
}

}  // namespace

TEST(RealTimeScheduling, RaisedWhereGrantedAndBackToWhatItWasAfterward) {
    const Policy before = current_policy();
    platform::RealTimeScheduling scheduling;
    scheduling.enter();
    scheduling.enter();  // a nested pass changes nothing more
    if (scheduling.priority_raised()) {
        EXPECT_EQ(current_policy().policy, SCHED_FIFO);
    } else {
        EXPECT_EQ(current_policy(), before);
    }
    scheduling.leave();
    // After one leave of two enters the count is still above zero, so the raised policy must stay.
    if (scheduling.priority_raised()) {
        EXPECT_EQ(current_policy().policy, SCHED_FIFO);
    }
    scheduling.leave();
    EXPECT_EQ(current_policy(), before);
    EXPECT_FALSE(scheduling.priority_raised());
    EXPECT_FALSE(scheduling.memory_locked());
    scheduling.leave();  // one leave too many does nothing
    EXPECT_EQ(current_policy(), before);
}

// Without the privilege (an ordinary user, no real-time limit) the pass runs as it would have.
TEST(RealTimeScheduling, RefusedWithoutPrivilegeAndNothingChanges) {
    // A child process keeps the lowered limits and the changed user away from the test process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_RTPRIO, &none);
        rlimit little{4096, 4096};
        setrlimit(RLIMIT_MEMLOCK, &little);
        // Root may raise its priority past RLIMIT_RTPRIO, so it switches to user and group 65534;
        // exit status 3 marks that switch failing.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const Policy before = current_policy();
        platform::RealTimeScheduling scheduling;
        scheduling.enter();
        const bool unchanged = !scheduling.priority_raised() && current_policy() == before;
        scheduling.leave();
        _exit(unchanged && current_policy() == before ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
