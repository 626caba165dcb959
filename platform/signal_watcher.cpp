#include "platform/signal_watcher.h"

#include <pthread.h>

#include <atomic>

#include "platform/files/ending_signals.h"

namespace platform {

sigset_t watched_signals() { return ending_signals(); }

namespace {

// The destructor wakes the watcher thread with this signal, sent to that thread alone.
constexpr int kStopSignal = SIGTERM;

constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStops) sigaddset(&set, s);
    return set;
}

bool is_stop(int signal_number) {
    for (int s : kStops)
        if (s == signal_number) return true;
    return false;
}

// A stop held off by a StopHold. It is taken off the kernel's pending set at once by the
// watcher thread: a pending SIGTSTP would be lost when the terminal library sets it to be
// ignored around each screen update.
std::atomic<int> held_stop{0};
std::atomic<int> holds{0};
pthread_t main_thread;

}  // namespace

SignalWatcher::SignalWatcher(std::function<void(int)> on_signal)
    : on_signal_(std::move(on_signal)) {
    sigset_t watched = watched_signals();
    pthread_sigmask(SIG_BLOCK, &watched, &old_mask_);
    // The watcher thread starts with every signal blocked, so that job-control and resize
    // signals (whose handlers draw on the terminal) always run on the main thread; only the
    // crash signals stay open, as a blocked fault kills the process without running its handler.
    sigset_t all;
    sigfillset(&all);
    const sigset_t crashes = crash_signals();
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&crashes, s) == 1) sigdelset(&all, s);
    sigset_t with_watched;
    main_thread = pthread_self();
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
    // The stops reach this thread only while the main thread holds them off (a thread that
    // does not block a signal is chosen first).
    sigset_t watched = watched_signals();
    for (int s : kStops) sigaddset(&watched, s);
    for (;;) {
        int signal_number = 0;
        if (sigwait(&watched, &signal_number) != 0) continue;
        if (signal_number == kStopSignal && stopping_.load()) return;
        if (is_stop(signal_number)) {
            if (holds.load() > 0) {
                int none = 0;
                if (!held_stop.compare_exchange_strong(none, signal_number) &&
                    signal_number == SIGTSTP)
                    held_stop.store(SIGTSTP);
            } else {
                pthread_kill(main_thread, signal_number);  // no hold after all: stop as ever
            }
            continue;
        }
        on_signal_(signal_number);
    }
}

StopHold::StopHold() {
    holds.fetch_add(1);
    sigset_t stops = stop_signals();
    pthread_sigmask(SIG_BLOCK, &stops, &old_mask_);
}

StopHold::~StopHold() {
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    holds.fetch_sub(1);
}

int StopHold::take_pending_stop() {
    // Taken by the watcher thread, or (without one) still pending here.
    int stop = held_stop.exchange(0);
    sigset_t stops = stop_signals();
    const timespec no_wait{};
    for (int s; (s = sigtimedwait(&stops, nullptr, &no_wait)) > 0;) {
        if (stop == 0 || s == SIGTSTP) stop = s;
    }
    return stop;
}

void stop_now(int signal_number) {
    struct sigaction default_action = {};
    struct sigaction old_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, &old_action);
    sigset_t one, old_mask;
    sigemptyset(&one);
    sigaddset(&one, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &one, &old_mask);
    raise(signal_number);  // the program stops here until SIGCONT
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(signal_number, &old_action, nullptr);
}

}  // namespace platform
