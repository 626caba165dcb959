#include "platform/program_launcher.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {

namespace {

bool is_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes `group` the terminal's foreground group. SIGTTOU is held off meanwhile, as taking the
// terminal back happens while this program is itself in the background.
void set_terminal_foreground(pid_t group) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(STDIN_FILENO, group);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Waits for the child's end. A child that stops (Ctrl-Z, or a read of the terminal just before
// it was handed over) is continued: nothing here could bring it back later.
void wait_for_end(pid_t pid, bool own_group) {
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (!WIFSTOPPED(status)) return;
        kill(own_group ? -pid : pid, SIGCONT);
    }
}

// The program started now, if any, for the way out that ends the control program meanwhile.
struct StartedProgram {
    std::mutex mutex;
    pid_t pid = 0;  // the leader of its own process group
};
StartedProgram started;

constexpr auto kGraceForTheProgram = std::chrono::seconds(2);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

}  // namespace

void end_started_program() {
    // Taken for good: the launcher neither starts another program nor takes the terminal back.
    started.mutex.lock();
    if (started.pid <= 0) return;
    const pid_t target = -started.pid;
    kill(target, SIGTERM);
    kill(target, SIGCONT);  // a stopped program would not see the SIGTERM
    const auto deadline = std::chrono::steady_clock::now() + kGraceForTheProgram;
    while (std::chrono::steady_clock::now() < deadline) {
        if (kill(target, 0) != 0 && errno == ESRCH) break;
        std::this_thread::sleep_for(kPollInterval);
    }
    kill(target, SIGKILL);
    if (isatty(STDIN_FILENO)) set_terminal_foreground(getpgrp());
}

std::vector<std::string> program_file_candidates(const std::string& typed) {
    std::string name = typed;
    std::replace(name.begin(), name.end(), '\\', '/');  // as DOS names directories
    const std::size_t last_separator = name.find_last_of('/');
    const std::size_t base = last_separator == std::string::npos ? 0 : last_separator + 1;
    if (name.find('.', base) != std::string::npos) return {name};
    return {name + ".com", name + ".exe", name};
}

pid_t spawn_program(const std::string& path, const std::vector<std::string>& argv,
                    const posix_spawn_file_actions_t* actions, bool own_group) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // This program blocks its termination signals for the watcher thread; the child must not
    // inherit that, nor any handler's disposition.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (own_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, flags);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.c_str(), actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

bool PosixProgramLauncher::start(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::string path;
    for (const std::string& candidate : program_file_candidates(argv[0])) {
        if (is_file(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) return false;

    // On a terminal the program also gets the foreground, so that Ctrl-C ends the program
    // and not the control program.
    const bool hand_terminal = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
    pid_t pid = -1;
    {
        // Started and made known under the lock, so that a way out never misses it.
        std::lock_guard<std::mutex> lock(started.mutex);
        terminal_.release();
        // A group of its own in any case, so that a way out can end the program with all it
        // started.
        pid = spawn_program(path, argv, nullptr, true);
        started.pid = pid;
        if (pid > 0 && hand_terminal) set_terminal_foreground(pid);
    }
    if (pid > 0) wait_for_end(pid, true);
    // Blocks for good when the control program is ending: the terminal stays as the way out
    // leaves it.
    {
        std::lock_guard<std::mutex> lock(started.mutex);
        started.pid = 0;
        if (pid > 0 && hand_terminal) set_terminal_foreground(getpgrp());
    }
    // The program's output stays until the operator has read it; a way out meanwhile still
    // restores the terminal, since nothing is locked while the key is awaited.
    if (pid > 0) terminal_.hold_program_output();
    std::lock_guard<std::mutex> lock(started.mutex);
    terminal_.reclaim();
    return pid > 0;
}

}  // namespace platform
