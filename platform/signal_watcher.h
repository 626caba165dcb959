#pragma once
// Termination signals handled on a thread of their own, so that the handler may do real work
// (put the card at rest, restore the terminal) instead of what an async signal handler may do.

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace platform {

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread (call it first in main, before any
// other thread exists, so every thread inherits the mask) and runs a thread that waits for them
// with sigwait and calls `on_signal(signal_number)` there. SIGTSTP is left alone (Ctrl-Z).
class SignalWatcher {
  public:
    explicit SignalWatcher(std::function<void(int)> on_signal);
    ~SignalWatcher();  // stops the thread and gives the calling thread its old signal mask

    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

  private:
    void run();

    std::function<void(int)> on_signal_;
    sigset_t old_mask_{};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace platform
