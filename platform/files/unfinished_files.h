#pragma once
// Files a program has begun and not finished (a new file not yet renamed into place, a head
// being created): a way out by a signal removes them, so that nothing half written is left.
// The table is fixed and its removal async-signal-safe, so a plain signal handler and a crash
// handler can use it as well as a signal thread.

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace platform {

// One tracked name. The name is removed by the way out until release() (or the destructor)
// says it is finished; the tracker itself never removes it.
class UnfinishedFile {
  public:
    enum class Kind { File, Directory };
    UnfinishedFile() = default;
    ~UnfinishedFile() { release(); }
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;
    UnfinishedFile(UnfinishedFile&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }

    // Tracks `path` (made absolute here, so that a later change of directory cannot mislead
    // the removal). False with errno set when the program is ending (EINTR), the name is too
    // long (ENAMETOOLONG) or the table is full (EMFILE).
    bool track(const std::string& path, Kind kind = Kind::File);
    void release();
    bool tracked() const { return slot_ >= 0; }

  private:
    int slot_ = -1;
};

// Creates `path` new (O_CREAT | O_EXCL | `flags`) and tracks it; -1 with errno set when it
// cannot (EEXIST when the name is taken). A way out that comes between the two never leaves
// the file behind.
int create_tracked(const std::string& path, int flags, mode_t mode, UnfinishedFile& tracker);
// The same for a directory.
bool make_directory_tracked(const std::string& path, mode_t mode, UnfinishedFile& tracker);

// Holds off the removal while a group of names changes from unfinished to finished (a rename
// into place and the release of what it commits), and the signals of this thread with it.
// Nested sections are allowed.
class CommitSection {
  public:
    CommitSection();
    ~CommitSection();
    CommitSection(const CommitSection&) = delete;
    CommitSection& operator=(const CommitSection&) = delete;

  private:
    sigset_t old_mask_;  // the thread's signal mask before the section
};

// For a signal thread: waits for a commit section under way, then removes every unfinished
// name (files first, then directories); afterwards nothing new can be tracked or committed,
// as the program is ending.
void end_file_writing();
// For a signal handler (async-signal-safe, waits for nothing): the same removal.
void remove_unfinished_files();
// True once either of the two has run.
bool file_writing_ended();

}  // namespace platform
