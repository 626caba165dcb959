#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/program_launcher.h"

namespace platform {

namespace {

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string find_on_path(std::string_view program, std::string_view search_path) {
    while (!search_path.empty()) {
        const std::size_t colon = search_path.find(':');
        std::string directory(search_path.substr(0, colon));
        search_path = colon == std::string_view::npos ? "" : search_path.substr(colon + 1);
        if (directory.empty()) continue;  // an empty entry would mean the current directory
        std::string candidate = directory + "/" + std::string(program);
        if (is_executable_file(candidate)) return candidate;
    }
    return {};
}

// Writes everything, or fails. A reader that has gone away gives EPIPE here instead of a
// SIGPIPE that would end the control program. A printer that takes nothing for `timeout_ms`
// is not ready: the write fails instead of holding the editor.
bool write_all(int fd, std::string_view bytes, int timeout_ms) {
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
    bool ok = true;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd ready{fd, POLLOUT, 0};
            const int r = ::poll(&ready, 1, timeout_ms);
            if (r > 0 || (r < 0 && errno == EINTR)) continue;
            ok = false;
            break;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (!ok && errno == EPIPE) {
        const timespec no_wait{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

}  // namespace

PrinterTarget choose_printer_target(const char* printer_setting, const char* search_path) {
    if (printer_setting != nullptr && *printer_setting != '\0')
        return {PrinterTarget::Kind::File, printer_setting};
    if (search_path != nullptr) {
        std::string lpr = find_on_path("lpr", search_path);
        if (!lpr.empty()) return {PrinterTarget::Kind::Spooler, lpr};
    }
    return {PrinterTarget::Kind::File, "PRN"};
}

SystemPrinter::~SystemPrinter() {
    close_job();
}

void SystemPrinter::write(std::string_view bytes) {
    if (!job_open_) open_job();
    if (failed_) return;
    if (!write_all(fd_, bytes, timeout_ms_)) failed_ = true;
}

bool SystemPrinter::end_job() {
    if (!job_open_) return true;
    return close_job();
}

void SystemPrinter::open_job() {
    job_open_ = true;
    failed_ = false;
    if (target_.kind == PrinterTarget::Kind::File) {
        // A file or a character device (a printer port); a FIFO, a socket or a block device is
        // refused before it is opened, as opening or writing one may wait for ever. Writes
        // stay non-blocking: a printer that takes nothing times out (see write_all).
        struct stat st {};
        if (stat(target_.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
            failed_ = true;
            return;
        }
        fd_ = open(target_.path.c_str(),
                   O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)))) {
            close(fd_);
            fd_ = -1;
        }
        failed_ = fd_ < 0;
        return;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        failed_ = true;
        return;
    }
    // lpr reads the pipe; what it says goes nowhere, as the terminal belongs to the screen.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    spooler_ = spawn_program(target_.path, {"lpr"}, &actions, false);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (spooler_ < 0) {
        close(ends[1]);
        failed_ = true;
        return;
    }
    fd_ = ends[1];
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);  // a spooler that reads nothing times out
}

bool SystemPrinter::close_job() {
    if (!job_open_) return true;
    job_open_ = false;
    bool ok = !failed_;
    if (fd_ >= 0 && close(fd_) != 0) ok = false;
    fd_ = -1;
    if (spooler_ > 0) {
        int status = 0;
        pid_t ended = -1;
        do {
            ended = waitpid(spooler_, &status, 0);
        } while (ended < 0 && errno == EINTR);
        ok = ok && ended == spooler_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        spooler_ = -1;
    }
    return ok;
}

}  // namespace platform
