#include "platform/signal_watcher.h"

#include <pthread.h>

namespace platform {

sigset_t watched_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPWR, SIGXCPU}) sigaddset(&set, s);
    return set;
}

namespace {

// The destructor wakes the watcher thread with this signal, sent to that thread alone.
constexpr int kStopSignal = SIGTERM;

}  // namespace

SignalWatcher::SignalWatcher(std::function<void(int)> on_signal)
    : on_signal_(std::move(on_signal)) {
    sigset_t watched = watched_signals();
    pthread_sigmask(SIG_BLOCK, &watched, &old_mask_);
    // The watcher thread starts with every signal blocked, so that job-control and resize
    // signals (whose handlers draw on the terminal) always run on the main thread; only the
    // faults stay open, as a blocked fault kills the process without running its handler.
    sigset_t all;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&all, fault);
    sigset_t with_watched;
    pthread_sigmask(SIG_BLOCK, &all, &with_watched);
    thread_ = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &with_watched, nullptr);
}

SignalWatcher::~SignalWatcher() {
    stopping_.store(true);
    pthread_kill(thread_.native_handle(), kStopSignal);
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

void SignalWatcher::run() {
    sigset_t watched = watched_signals();
    for (;;) {
        int signal_number = 0;
        if (sigwait(&watched, &signal_number) != 0) continue;
        if (signal_number == kStopSignal && stopping_.load()) return;
        on_signal_(signal_number);
    }
}

StopHold::StopHold() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int s : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&stops, s);
    pthread_sigmask(SIG_BLOCK, &stops, &old_mask_);
}

StopHold::~StopHold() { pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr); }

}  // namespace platform
