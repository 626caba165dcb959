#pragma once
// Termination signals handled on a thread of their own, so that the handler may do real work
// (put the card at rest, restore the terminal) instead of what an async signal handler may do.

#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// Every asynchronous signal whose default ends the program (platform::ending_signals): Ctrl-C
// (SIGINT), Ctrl-\ (SIGQUIT), a hangup (SIGHUP), shutdown (SIGTERM, SIGPWR), the limits
// (SIGXCPU), SIGUSR1, SIGUSR2, the timers (SIGALRM, SIGVTALRM, SIGPROF), SIGIO, SIGSTKFLT and
// the real-time signals.
sigset_t watched_signals();

// Blocks the watched signals in the calling thread (call it first in main, before any other
// thread exists, so every thread inherits the mask) and runs a thread that waits for them with
// sigwait and calls `on_signal(signal_number)` there. Job control (Ctrl-Z) is left alone.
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

// Holds the stop signals (Ctrl-Z's SIGTSTP, and SIGTTIN and SIGTTOU of a background terminal
// access) off the calling thread while it lives: a stop asked for meanwhile takes effect when
// it ends. Other threads must block them too (the watcher's thread does).
class StopHold {
  public:
    StopHold();
    ~StopHold();
    // Takes the stop signals asked for meanwhile off the program; returns one of them (the
    // one to stop with) or 0.
    int take_pending_stop();
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;

  private:
    sigset_t old_mask_{};
};

// Stops the whole program now with `signal_number` (SIGTSTP, SIGTTIN or SIGTTOU) at its
// default action, whatever handler is installed, and returns once it is continued.
void stop_now(int signal_number);

}  // namespace platform
