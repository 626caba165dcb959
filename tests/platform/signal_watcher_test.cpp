#include "platform/signal_watcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

using platform::SignalWatcher;

namespace {

struct Seen {
    int signal_number;
    std::thread::id thread;
    bool job_control_blocked;  // Ctrl-Z and resizes stay with the main thread
};

// Sends `signal_number` to the whole process and returns what the watcher saw.
Seen watch(int signal_number) {
    std::promise<Seen> seen;
    auto result = seen.get_future();
    bool first = true;
    SignalWatcher watcher([&](int s) {
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        bool blocked = sigismember(&mask, SIGTSTP) && sigismember(&mask, SIGCONT) &&
                       sigismember(&mask, SIGWINCH);
        if (first) seen.set_value({s, std::this_thread::get_id(), blocked});
        first = false;
    });
    kill(getpid(), signal_number);
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the watcher did not report signal " << signal_number;
        return {0, {}, false};
    }
    return result.get();
}

}  // namespace

TEST(SignalWatcher, RunsTheCallbackOnItsOwnThreadForEachWatchedSignal) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPWR, SIGXCPU, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
        Seen seen = watch(signal_number);
        EXPECT_EQ(seen.signal_number, signal_number);
        EXPECT_NE(seen.thread, std::thread::id{});
        EXPECT_NE(seen.thread, std::this_thread::get_id());
        EXPECT_TRUE(seen.job_control_blocked);
    }
}

TEST(SignalWatcher, GivesTheOldSignalMaskBack) {
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    {
        SignalWatcher watcher([](int) {});
        sigset_t during;
        pthread_sigmask(SIG_SETMASK, nullptr, &during);
        EXPECT_TRUE(sigismember(&during, SIGTERM));
        EXPECT_TRUE(sigismember(&during, SIGINT));
        EXPECT_TRUE(sigismember(&during, SIGHUP));
        EXPECT_FALSE(sigismember(&during, SIGTSTP));
    }
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EQ(sigismember(&after, s), sigismember(&before, s)) << "signal " << s;
    }
}

// A stop (Ctrl-Z's signal) during a hold does not stop the program: the watcher keeps it, and
// the holder takes it when it is ready to stop.
TEST(StopHold, AStopDuringTheHoldIsKeptForTheHolderToTake) {
    SignalWatcher watcher([](int) {});
    platform::StopHold hold;
    EXPECT_EQ(hold.take_pending_stop(), 0);
    kill(getpid(), SIGTSTP);
    int taken = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (taken == 0 && std::chrono::steady_clock::now() < deadline) {
        taken = hold.take_pending_stop();
        if (taken == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(taken, SIGTSTP);
    EXPECT_EQ(hold.take_pending_stop(), 0) << "taken once";
    // Had it stayed pending, it must not stop the test run when the hold ends.
    std::signal(SIGTSTP, SIG_IGN);
    std::signal(SIGTSTP, SIG_DFL);
}
