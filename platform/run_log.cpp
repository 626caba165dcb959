#include "platform/run_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/file_open.h"

namespace platform {

std::string iso8601_local(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff / 60;
    const long hours = std::labs(offset) / 60, minutes = std::labs(offset) % 60;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', hours, minutes);
    return std::string(text) + zone;
}

std::unique_ptr<RunLog> RunLog::open(const std::string& path, std::string& error) {
    // Non-blocking, so that a FIFO is refused instead of waited on.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    struct stat st {};
    if (fd < 0) {
        // A FIFO without a reader, a socket, a directory: named by what they are.
        const int failed = errno;
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))
            error = path + ": " + std::string(file_kind(st.st_mode)) + ", not a file";
        else
            error = path + ": " + std::strerror(failed);
        return nullptr;
    }
    if (::fstat(fd, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        error = path + ": " + std::string(file_kind(st.st_mode)) + ", not a file";
        ::close(fd);
        return nullptr;
    }
    if (S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<RunLog>(new RunLog(path, fd));
}

RunLog::~RunLog() {
    ::close(fd_);
}

void RunLog::pass_begins(std::string fields, std::string if_cut_short) {
    std::lock_guard<std::mutex> lock(mutex_);
    fields_ = std::move(fields);
    if_cut_short_ = std::move(if_cut_short);
    reached_.store(-1, std::memory_order_relaxed);
    open_pass_ = true;
}

void RunLog::pass_dropped() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_pass_ = false;
}

std::string RunLog::pass_ends(std::string_view results, int exit_status) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_pass_) return "";
    open_pass_ = false;
    return write_line("{\"time\":\"" + iso8601_local(std::time(nullptr)) + "\"," + fields_ + "," +
                      std::string(results) + ",\"interrupted\":false,\"exit_status\":" +
                      std::to_string(exit_status) + "}\n");
}

void RunLog::interrupted(int signal_number) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_pass_) return;
    open_pass_ = false;
    std::string at = "null";
    if (const std::int64_t reached = reached_.load(std::memory_order_relaxed); reached >= 0) {
        char text[32];
        std::snprintf(text, sizeof text, "\"%04llX\"", static_cast<unsigned long long>(reached));
        at = text;
    }
    write_line("{\"time\":\"" + iso8601_local(std::time(nullptr)) + "\"," + fields_ + "," +
               if_cut_short_ + ",\"interrupted\":true,\"interrupted_at\":" + at +
               ",\"exit_status\":" + std::to_string(128 + signal_number) + "}\n");
}

// One write under the file's lock, so that another program's line never falls into this one,
// even where appending alone would not keep them apart; then to the disk. A line that could
// not be written whole is taken back, so that the log holds whole lines only.
std::string RunLog::write_line(const std::string& line) {
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) break;  // a file that cannot be locked (a device) is written as is
    }
    const off_t before = ::lseek(fd_, 0, SEEK_END);
    std::string error;
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "nothing written";
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!error.empty() && done > 0 && before >= 0) (void)!::ftruncate(fd_, before);
    if (error.empty() && ::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        error = std::strerror(errno);
    ::flock(fd_, LOCK_UN);
    return error;
}

}  // namespace platform
