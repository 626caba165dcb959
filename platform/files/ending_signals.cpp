/*
 * Keeps the crash handler's two actions in atomics and installs one SA_SIGINFO handler for the
 * crash signals. That handler runs the actions once, removes unfinished files and lets the signal
 * end the program through the handler it replaced. Programs without a signal thread also get a
 * plain handler that removes those files and exits. set_crash_action and end_on_signals both
 * install the crash handler first, and the install saves the previous handlers.
 */
#include "platform/files/ending_signals.h"

#include <unistd.h>

#include <atomic>
#include <iterator>

#include "platform/files/unfinished_files.h"

namespace platform {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

struct Step {
    std::atomic<CrashAction> action{nullptr};
    std::atomic<void*> context{nullptr};
};
// Index 0 is CrashStep::Card and runs first, index 1 the terminal; the handler reads each action
// and context as atomics.
Step steps[2];  // CrashStep::Card, CrashStep::Terminal

struct sigaction previous_crash[std::size(kCrashSignals)];
std::atomic<bool> crash_handler_installed{false};

void crash_handler(int signal_number, siginfo_t* info, void*) {
    // Only the first crash on any thread runs the actions and the removal; a fault during them
    // goes straight to restoring the old handler.
    static std::atomic<bool> once{false};
    if (!once.exchange(true)) {
        for (Step& step : steps) {
            if (CrashAction action = step.action.load()) action(step.context.load());
        }
        remove_unfinished_files();
    }
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
        // Puts back the handler saved at install, so the recurring fault or the raise below meets
        // it.
        if (kCrashSignals[i] == signal_number) sigaction(signal_number, &previous_crash[i], nullptr);
    }
    // A fault comes back when the handler returns; a signal that was sent is sent again, and
    // stays pending until then.
    if (info == nullptr || info->si_code <= 0) raise(signal_number);
}

void install_crash_handler() {
    // The exchange turns later calls into no-ops, so previous_crash holds the handlers from before
    // the first install and never this one.
    if (crash_handler_installed.exchange(true)) return;
    struct sigaction action {};
    action.sa_sigaction = crash_handler;
    action.sa_flags = SA_SIGINFO;
    sigfillset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &action, &previous_crash[i]);
}

void end_on_signal(int signal_number) {
    remove_unfinished_files();
    // 128 + the signal number is the shell's status for a death by signal; _exit skips atexit
    // handlers and stdio flushing, which a handler may not run.
    _exit(128 + signal_number);
}

}  // namespace

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGIO, SIGSTKFLT, SIGPWR, SIGXCPU})
        sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
    return set;
}

sigset_t crash_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCrashSignals) sigaddset(&set, s);
    return set;
}

void set_crash_action(CrashStep step, CrashAction action, void* context) {
    install_crash_handler();
    Step& s = steps[step == CrashStep::Card ? 0 : 1];
    // The action is cleared first and stored last, so a handler that reads the new action also
    // reads its new context.
    s.action.store(nullptr);
    s.context.store(context);
    s.action.store(action);
}

void end_on_signals() {
    install_crash_handler();
    ignore_write_signals(false);
    struct sigaction action {};
    action.sa_handler = end_on_signal;
    sigfillset(&action.sa_mask);
    const sigset_t ending = ending_signals();
    // A sigset_t cannot be walked directly, so every signal number is tested.
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&ending, s) == 1) sigaction(s, &action, nullptr);
    }
}

void ignore_write_signals(bool pipe) {
    signal(SIGXFSZ, SIG_IGN);
    if (pipe) signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
