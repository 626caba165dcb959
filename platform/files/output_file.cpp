/*
 * create checks the name by its owner, finds the target (a followed link for the operator) and
 * makes a hidden temporary file beside it, tracked so that an ending signal removes it. write,
 * flush and commit then fill it, fsync it and rename it over the target, while abandon or the
 * destructor unlink it. A character device is instead opened and written in place, with poll
 * bounding each stall. same_file and inside_directory compare names by device and inode, or by
 * directory and final name for names not yet created; RunFiles uses them to keep outputs off a
 * run's own files.
 */
#include "platform/files/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files/file_open.h"

namespace platform {

namespace {

// Examples: "a/b/c" gives "a/b", "c" gives ".", "/c" gives "/".
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// "a/b/c" gives "c"; a name without a slash is returned whole.
std::string name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name of our own beside the target: hidden, and short enough however long the target's is.
std::string temp_name(const std::string& directory, const std::string& name) {
    // The process id, a counter shared by all threads and the low 24 bits of the steady clock make
    // a clash unlikely; create still retries on EEXIST.
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%ld-%u-%llx.tmp", static_cast<long>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned long long>(now) & 0xFFFFFF);
    // The target's name is cut to 160 bytes, so the dot, name and tail stay within a 255-byte
    // name.
    return directory + "/." + name.substr(0, 160) + tail;
}

// Makes a rename in `directory` survive a power loss.
void sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A directory that cannot be opened is left unsynced; the rename has already taken place.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Where a name leads without following its last step to an existing file: the directory and
// the name of what a symbolic link chain ends at.
struct Location {
    bool exists = false;
    bool nowhere = false;  // its directory does not exist either
    dev_t dev = 0;
    ino_t ino = 0;
    bool character_device = false;
    std::string name;
};

// The name a missing file would be created under: a link to nothing leads to its target.
std::string final_name(const std::string& path) {
    std::string p = path;
    // 40 hops bound a link loop. Relative targets are joined to the link's own directory, e.g.
    // dir/out -> ../data/x.bin becomes dir/../data/x.bin.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        // Stops at the first name that is no link or cannot be looked at, a missing one included.
        if (::lstat(p.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        target[n] = '\0';
        p = target[0] == '/' ? std::string(target) : directory_of(p) + "/" + target;
    }
    return p;
}

// False with `error` when the look-up failed for another reason than a missing name.
bool locate(const std::string& path, Location& where, int& error) {
    struct stat st {};
    // stat follows links, so an existing file is known by the device and inode it leads to.
    if (::stat(path.c_str(), &st) == 0) {
        where.exists = true;
        where.dev = st.st_dev;
        where.ino = st.st_ino;
        where.character_device = S_ISCHR(st.st_mode);
        return true;
    }
    if (errno != ENOENT) {
        error = errno;
        return false;
    }
    const std::string p = final_name(path);
    where.name = name_of(p);
    // For a missing name, its would-be directory's device and inode stand in, along with the final
    // name.
    if (::stat(directory_of(p).c_str(), &st) != 0) {
        // ENOENT or ENOTDIR means the directory is missing too: "nowhere", not a failure.
        if (errno != ENOENT && errno != ENOTDIR) {
            error = errno;
            return false;
        }
        where.nowhere = true;
        return true;
    }
    where.dev = st.st_dev;
    where.ino = st.st_ino;
    return true;
}

}  // namespace

std::string OutputRefusal::reason() const {
    if (!detail.empty()) return detail;
    if (!kind.empty()) return std::string(kind) + ", not a file";
    return std::strerror(error ? error : EIO);
}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, const OutputOptions& options,
                                               OutputRefusal& refusal) {
    // Cleared so a reused refusal carries no earlier reason.
    refusal = {};
    if (path.empty()) {
        refusal.error = ENOENT;
        return nullptr;
    }
    std::string target = path;
    struct stat st {};
    bool replaces_file = false;
    // Operator names are looked at with stat, following links; the program's names use lstat below
    // and never follow one.
    if (options.owner == Owner::Operator) {
        if (::stat(path.c_str(), &st) == 0) {
            if (S_ISCHR(st.st_mode) && options.devices) {
                // O_NONBLOCK keeps a device that is not ready from holding the open. The
                // descriptor is checked again because the name may have changed after the stat.
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                if (fd < 0) {
                    refusal.error = errno;
                    return nullptr;
                }
                struct stat opened {};
                if (::fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode)) {
                    refusal.error = errno;
                    refusal.kind = file_kind(opened.st_mode);
                    ::close(fd);
                    return nullptr;
                }
                // A device gets no temp name and no tracker, so commit and abandon leave the
                // device itself alone.
                return std::unique_ptr<OutputFile>(new OutputFile(
                    path, path, "", fd, true, options.device_timeout_ms, UnfinishedFile()));
            }
            // Anything else that exists, such as a FIFO, socket, block device or directory, is
            // refused by kind before any file is made.
            if (!S_ISREG(st.st_mode)) {
                refusal.kind = file_kind(st.st_mode);
                return nullptr;
            }
            char resolved[PATH_MAX];
            // realpath resolves every link, so the temp file is made beside the named file and
            // renamed over it, and the link itself stays.
            if (!::realpath(path.c_str(), resolved)) {
                refusal.error = errno;
                return nullptr;
            }
            target = resolved;
            replaces_file = true;
        } else if (errno != ENOENT) {
            refusal.error = errno;
            return nullptr;
        } else if (struct stat link {}; ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            // Writing through would create a file wherever the link points.
            refusal.detail = "a symbolic link to a missing file";
            return nullptr;
        }
    } else if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            refusal.kind = file_kind(st.st_mode);
            return nullptr;
        }
        // For the program's file, a link, FIFO or other non-directory at the name is just renamed
        // over; only a regular file passes on its mode and owner.
        replaces_file = S_ISREG(st.st_mode);
    } else if (errno != ENOENT) {
        refusal.error = errno;
        return nullptr;
    }

    UnfinishedFile tracker;
    std::string temp;
    int fd = -1;
    // Up to 100 names are tried while each already exists; any other error ends create at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = temp_name(directory_of(target), name_of(target));
        // O_NOFOLLOW keeps a link planted at the temp name from being written through; EEXIST
        // means the name is taken and another is tried.
        fd = create_tracked(temp, O_WRONLY | O_NOFOLLOW | O_NOCTTY, 0666, tracker);
        if (fd < 0 && errno != EEXIST) {
            refusal.error = errno;
            return nullptr;
        }
    }
    if (fd < 0) {
        refusal.error = EEXIST;
        return nullptr;
    }
    if (replaces_file) {
        // The new content keeps the old file's permissions and, where allowed, its owner.
        ::fchmod(fd, st.st_mode & 0777);
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            // Changing the owner needs privilege; when it fails, the new file keeps its creator's
            // ownership.
            [[maybe_unused]] int ignored = ::fchown(fd, st.st_uid, st.st_gid);
        }
    }
    return std::unique_ptr<OutputFile>(new OutputFile(path, target, temp, fd, false,
                                                      options.device_timeout_ms, std::move(tracker)));
}

OutputFile::OutputFile(std::string path, std::string target, std::string temp, int fd, bool device,
                       int timeout_ms, UnfinishedFile tracker)
    : path_(std::move(path)),
      target_(std::move(target)),
      temp_(std::move(temp)),
      fd_(fd),
      device_(device),
      timeout_ms_(timeout_ms),
      tracker_(std::move(tracker)) {}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::fail(int error_number, std::string_view text) {
    // Only the first failure is kept, so error() tells what went wrong first.
    if (!error_.empty()) return;
    error_number_ = error_number ? error_number : EIO;
    error_ = text.empty() ? std::strerror(error_number ? error_number : EIO) : std::string(text);
}

bool OutputFile::write(const void* bytes, std::size_t size) {
    // After flush the descriptor is closed, so later writes are refused.
    if (done_ || flushed_ || !error_.empty()) return false;
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        // write may take fewer bytes than asked; the loop goes on from where it stopped.
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && device_) {
            // A device that takes nothing for so long is not ready; the caller goes on.
            pollfd ready{fd_, POLLOUT, 0};
            // The message rounds up to whole seconds: 5000 ms gives "5 s", 1500 ms gives "2 s".
            const int r = ::poll(&ready, 1, timeout_ms_);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                fail(r == 0 ? ETIMEDOUT : errno,
                     r == 0 ? "not ready: it took nothing for " +
                                  std::to_string((timeout_ms_ + 999) / 1000) + " s"
                            : "");
                return false;
            }
            continue;
        }
        // A write that takes 0 bytes is reported as a full disk.
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool OutputFile::flush() {
    // A second flush, or one after commit or abandon, only reports the state.
    if (done_ || flushed_) return error_.empty();
    flushed_ = true;
    // A device is not fsynced, and after an earlier failure the file is closed without a sync.
    if (error_.empty() && !device_ && ::fsync(fd_) != 0) fail(errno);
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
    return error_.empty();
}

bool OutputFile::commit() {
    if (done_) return false;
    flush();
    // done_ is set before the device check, so any second commit returns false.
    done_ = true;
    if (device_) return error_.empty();
    {
        CommitSection section;
        // When file_writing_ended reports true, the commit fails as interrupted: the target is
        // kept and the temp file removed.
        if (error_.empty() && file_writing_ended()) fail(EINTR);
        if (error_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
        if (!error_.empty()) ::unlink(temp_.c_str());
        // Released whether renamed or unlinked, since either way no temp file is left for a signal
        // to remove.
        tracker_.release();
    }
    if (!error_.empty()) return false;
    sync_directory(directory_of(target_));
    return true;
}

void OutputFile::abandon() {
    // After commit there is nothing to undo, which keeps the destructor from touching the renamed
    // file.
    if (done_) return;
    done_ = true;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    tracker_.release();
}

bool write_whole_file(const std::string& path, std::string_view bytes, const OutputOptions& options,
                      OutputRefusal& refusal) {
    std::unique_ptr<OutputFile> file = OutputFile::create(path, options, refusal);
    if (!file) return false;
    if (file->write(bytes) && file->commit()) return true;
    // A write or commit failure leaves only the file's error text in the refusal.
    refusal = {};
    refusal.detail = file->error();
    return false;
}

Sameness same_file(const std::string& a, const std::string& b, int* error) {
    Location la, lb;
    int failure = 0;
    if (!locate(a, la, failure) || !locate(b, lb, failure)) {
        if (error) *error = failure;
        return Sameness::Unknown;
    }
    if (la.nowhere && lb.nowhere) {
        // Neither directory is there yet: by their spelling, made whole.
        std::error_code ec;
        // Example: "a/./x" and "a/x" both become the same absolute path and count as Same.
        const auto first = std::filesystem::absolute(final_name(a), ec).lexically_normal();
        const auto second = std::filesystem::absolute(final_name(b), ec).lexically_normal();
        return first == second ? Sameness::Same : Sameness::Different;
    }
    // One name existing and one not, or just one directory missing, cannot be the same file.
    if (la.exists != lb.exists || la.nowhere || lb.nowhere) return Sameness::Different;
    if (la.exists) {
        // A character device keeps nothing: /dev/null may take several outputs.
        const bool same = la.dev == lb.dev && la.ino == lb.ino && !la.character_device;
        return same ? Sameness::Same : Sameness::Different;
    }
    // Both are missing from existing directories: the same directory inode and the same final name
    // are needed.
    const bool same = la.dev == lb.dev && la.ino == lb.ino && la.name == lb.name;
    return same ? Sameness::Same : Sameness::Different;
}

Sameness inside_directory(const std::string& path, const std::string& dir, int* error) {
    // The directory the file is in (or would be created in), against `dir`, either of which
    // may not exist yet (a head made later in the run).
    std::string container;
    if (struct stat st {}; ::stat(path.c_str(), &st) == 0) {
        char resolved[PATH_MAX];
        // An existing file is resolved through all links to the directory that holds it.
        if (!::realpath(path.c_str(), resolved)) {
            if (error) *error = errno;
            return Sameness::Unknown;
        }
        container = directory_of(resolved);
    } else if (errno != ENOENT) {
        if (error) *error = errno;
        return Sameness::Unknown;
    } else {
        container = directory_of(final_name(path));
    }
    // The container is compared as a name, so a `dir` that does not exist yet is handled by
    // same_file's nowhere case.
    return same_file(container, dir, error);
}

void RunFiles::add_file(std::string what, std::string path) {
    if (!path.empty()) entries_.push_back({std::move(what), std::move(path), false});
}

void RunFiles::add_directory(std::string what, std::string path) {
    if (!path.empty()) entries_.push_back({std::move(what), std::move(path), true});
}

const RunFiles::Entry* RunFiles::find(const std::string& output, int& error) const {
    for (const Entry& e : entries_) {
        // Reset for each entry, so an earlier entry's failure does not carry over.
        error = 0;
        const Sameness s =
            e.directory ? inside_directory(output, e.path, &error) : same_file(output, e.path, &error);
        // Unknown counts as a clash just as Same does, and `error` tells why.
        if (s != Sameness::Different) return &e;
    }
    return nullptr;
}

std::string RunFiles::clash(const std::string& output) const {
    int error = 0;
    const Entry* e = find(output, error);
    if (!e) return "";
    const std::string other = e->what + " (" + e->path + ")";
    if (error != 0) return "cannot tell whether it is " + other + ": " + std::strerror(error);
    // Example: the output run.vcd gives "the same file as the signal trace (run.vcd)".
    return (e->directory ? "inside " : "the same file as ") + other;
}

std::string RunFiles::clash_role(const std::string& output) const {
    int error = 0;
    const Entry* e = find(output, error);
    return e ? e->what : "";
}

}  // namespace platform
