#include "control/files/bin_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_open.h"

namespace control {

namespace {

// Repeats a read or write of the bytes from `done` on until all `size` have moved or the file
// ends or refuses; a call cut short by a signal is made again.
template <typename Call>
std::size_t move_whole(std::size_t size, Call call) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = call(done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

bool BinFile::open_for_reading(const std::string& name) {
    close();
    refused_as_ = {};
    // Without blocking: a FIFO would hang the load with nobody writing to it. A device may
    // be read (it gives what it has); a directory is simply not found.
    const platform::OpenedFile file =
        platform::open_for_reading(name, platform::Links::Follow, true);
    fd_ = file.fd;
    if (file.kind != "a directory") refused_as_ = file.kind;
    return fd_ >= 0;
}

bool BinFile::create(const std::string& name) {
    close();
    refused_as_ = {};
    // Without blocking, as a FIFO nobody reads would hang the save.
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                 0666);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        refused_as_ = platform::file_kind(st.st_mode);
        close();
        return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool BinFile::close() {
    if (fd_ < 0) return true;
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
}

std::size_t BinFile::read(std::span<std::uint8_t> block) {
    if (fd_ < 0) return 0;
    return move_whole(block.size(), [&](std::size_t done) {
        return ::read(fd_, block.data() + done, block.size() - done);
    });
}

std::size_t BinFile::write(std::span<const std::uint8_t> block) {
    if (fd_ < 0) return 0;
    return move_whole(block.size(), [&](std::size_t done) {
        return ::write(fd_, block.data() + done, block.size() - done);
    });
}

bool file_exists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace control
