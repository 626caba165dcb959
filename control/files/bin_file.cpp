#include "control/files/bin_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_open.h"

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
    // Nothing is opened that could block (a FIFO nobody reads would hang the save).
    platform::OutputOptions options;
    options.devices = true;
    platform::OutputRefusal refusal;
    out_ = platform::OutputFile::create(name, options, refusal);
    // A directory cannot be created as a file, as ever; what else is there is named.
    if (refusal.kind != "a directory") refused_as_ = refusal.kind;
    return out_ != nullptr;
}

bool BinFile::close() {
    if (out_) {
        const bool ok = out_->commit();
        out_.reset();
        return ok;
    }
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
    if (!out_) return 0;
    return out_->write(block.data(), block.size()) ? block.size() : 0;
}

bool file_exists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace control
