/*
 * Opens names for reading with O_NONBLOCK so that a FIFO or terminal cannot hang the open, then
 * uses fstat on the opened descriptor to see what it got. A regular file goes back to blocking
 * reads; an allowed character device stays non-blocking. read_and_close reads such a descriptor up
 * to a limit and closes it, and replace_file writes through OutputFile as the program's own file.
 */
#include "platform/files/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/files/output_file.h"

namespace platform {

std::string_view file_kind(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a file";
}

std::string OpenedFile::reason() const {
    // A link is named alone; the other kinds get a suffix, e.g. "a FIFO, not a file".
    if (!kind.empty()) return std::string(kind) + (kind == "a symbolic link" ? "" : ", not a file");
    return std::strerror(error);
}

OpenedFile open_for_reading(const std::string& path, Links links, bool devices) {
    OpenedFile file;
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        file.error = errno;
        // O_NOFOLLOW fails with ELOOP on a final link; lstat tells that case from a real loop,
        // which keeps the system's ELOOP text.
        if (file.error == ELOOP && links == Links::Refuse) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                file.kind = "a symbolic link";
        }
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.error = errno;
        ::close(fd);
        return file;
    }
    // The kind is judged on the open descriptor, not the name, so a name swapped after the open
    // cannot change what is read.
    if (S_ISREG(st.st_mode)) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } else if (!(devices && S_ISCHR(st.st_mode))) {
        file.kind = file_kind(st.st_mode);
        ::close(fd);
        return file;
    }
    file.fd = fd;
    return file;
}

bool read_and_close(int fd, std::string& bytes, std::size_t limit) {
    bytes.clear();
    char block[16384];
    bool ok = true;
    while (bytes.size() < limit) {
        // Example: with limit 20000 the first read asks for 16384 bytes, the second for 3616.
        const std::size_t want = std::min(sizeof block, limit - bytes.size());
        const ssize_t n = ::read(fd, block, want);
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN can only come from a kept device, since a regular file had O_NONBLOCK cleared.
        if (n < 0 && errno == EAGAIN) break;  // a device with nothing more to give
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(block, static_cast<std::size_t>(n));
    }
    // close may change errno; restoring it lets a caller report why a false return happened.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

bool replace_file(const std::string& path, std::string_view bytes) {
    OutputRefusal refusal;
    std::unique_ptr<OutputFile> file = OutputFile::create(path, {Owner::Program}, refusal);
    if (!file) {
        // For the program's own file, the only refusal without an error number is a directory,
        // given by kind, hence EISDIR.
        errno = refusal.error ? refusal.error : EISDIR;
        return false;
    }
    if (file->write(bytes) && file->commit()) return true;
    errno = file->error_number();
    return false;
}

}  // namespace platform
