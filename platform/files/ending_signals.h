#pragma once
// The signals that end a program, and what a program does about them before it ends.
//
// Every signal whose default action ends the program is handled: the control program waits
// for the asynchronous ones on a thread of its own (platform/signal_watcher.h); hex2bin,
// split4 and eprom-sim remove what they had begun to write and end (end_on_signals below).
// The crash signals run a handler on the crashing thread, which may only do what a signal
// handler may (port writes, write(2), unlink(2)). SIGXFSZ is ignored everywhere, so that a
// file grown past the size limit fails its write, which is reported with the file's name.

#include <signal.h>

namespace platform {

// The asynchronous signals that would end the program: SIGHUP, SIGINT, SIGQUIT, SIGTERM,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGSTKFLT, SIGPWR, SIGXCPU and the
// real-time signals. (SIGPIPE and SIGXFSZ are ignored instead: the write fails and says so.)
sigset_t ending_signals();

// The crash signals: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS and SIGTRAP.
sigset_t crash_signals();

// A crash action: runs on the crashing thread inside the signal handler.
using CrashAction = void (*)(void* context);
enum class CrashStep { Card, Terminal };

// Installs the crash handler (once) and sets what it does at `step`: the card first, then the
// terminal, then the unfinished files are removed, and the signal ends the program as it
// would have (a fault recurs when the handler returns, a sent signal is raised again, with the
// handler that was there before: a core dump where enabled, a sanitizer's report in a test
// build). A null action clears the step.
void set_crash_action(CrashStep step, CrashAction action, void* context);

// For a program without a signal thread: every ending signal removes the unfinished files and
// ends the program with status 128 + the signal; the crash handler is installed; SIGXFSZ is
// ignored.
void end_on_signals();

// SIGXFSZ ignored (the write fails with EFBIG), and SIGPIPE too where `pipe` is set.
void ignore_write_signals(bool pipe);

}  // namespace platform
