#include "platform/files/unfinished_files.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

enum SlotState : int { kFree, kFilling, kTracked, kRemoving };

struct Slot {
    std::atomic<int> state{kFree};
    bool directory = false;
    char path[PATH_MAX];
};

// Enough for every file a program has under way at once (a head being created has seven).
constexpr int kSlots = 64;
Slot slots[kSlots];
std::atomic<bool> ending{false};

std::recursive_mutex& commit_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// The faults stay open: a blocked fault ends the program without running its handler.
sigset_t all_but_faults() {
    sigset_t set;
    sigfillset(&set);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&set, fault);
    return set;
}

}  // namespace

bool UnfinishedFile::track(const std::string& path, Kind kind) {
    release();
    if (ending.load()) {
        errno = EINTR;
        return false;
    }
    std::string absolute = path;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return false;
        absolute = std::string(cwd) + "/" + path;
    }
    if (absolute.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (int i = 0; i < kSlots; ++i) {
        int free = kFree;
        if (!slots[i].state.compare_exchange_strong(free, kFilling)) continue;
        std::memcpy(slots[i].path, absolute.c_str(), absolute.size() + 1);
        slots[i].directory = kind == Kind::Directory;
        slots[i].state.store(kTracked);
        slot_ = i;
        return true;
    }
    errno = EMFILE;
    return false;
}

void UnfinishedFile::release() {
    if (slot_ < 0) return;
    // A slot the way out is removing stays its until the program has ended.
    int tracked = kTracked;
    slots[slot_].state.compare_exchange_strong(tracked, kFree);
    slot_ = -1;
}

int create_tracked(const std::string& path, int flags, mode_t mode, UnfinishedFile& tracker) {
    if (!tracker.track(path)) return -1;
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        const int saved = errno;
        tracker.release();
        errno = saved;
        return -1;
    }
    // The way out may have passed by before the file existed.
    if (ending.load()) {
        ::close(fd);
        ::unlink(path.c_str());
        tracker.release();
        errno = EINTR;
        return -1;
    }
    return fd;
}

bool make_directory_tracked(const std::string& path, mode_t mode, UnfinishedFile& tracker) {
    if (!tracker.track(path, UnfinishedFile::Kind::Directory)) return false;
    if (::mkdir(path.c_str(), mode) != 0) {
        const int saved = errno;
        tracker.release();
        errno = saved;
        return false;
    }
    if (ending.load()) {
        ::rmdir(path.c_str());
        tracker.release();
        errno = EINTR;
        return false;
    }
    return true;
}

CommitSection::CommitSection() {
    const sigset_t blocked = all_but_faults();
    pthread_sigmask(SIG_BLOCK, &blocked, &old_mask_);
    commit_mutex().lock();
}

CommitSection::~CommitSection() {
    commit_mutex().unlock();
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

void end_file_writing() {
    commit_mutex().lock();  // never given back: the program is ending
    remove_unfinished_files();
}

void remove_unfinished_files() {
    ending.store(true);
    // Files first, so that the directories they were in can go after them.
    for (bool directories : {false, true}) {
        for (Slot& slot : slots) {
            if (slot.state.load() != kTracked || slot.directory != directories) continue;
            int tracked = kTracked;
            if (!slot.state.compare_exchange_strong(tracked, kRemoving)) continue;
            if (directories)
                ::rmdir(slot.path);
            else
                ::unlink(slot.path);
        }
    }
}

bool file_writing_ended() { return ending.load(); }

}  // namespace platform
