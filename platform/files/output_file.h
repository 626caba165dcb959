#pragma once
// The one way every program writes a file: the bytes go to a new file in the target's
// directory, which replaces the target only when it is complete and flushed to the disk. On a
// failure, or a signal that ends the program, the new file is removed and the target keeps
// its old content. What cannot be written as a file (a FIFO, a socket, a block device) is
// refused before anything is created, without waiting.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/unfinished_files.h"

namespace platform {

// Whose file it is. The operator's outputs follow a symbolic link to the file it names (as cp
// does) and replace that file's content; a link to nothing is refused. The program's own files
// (settings, head) never follow one: whatever is planted under the name is replaced.
enum class Owner { Operator, Program };

struct OutputOptions {
    Owner owner = Owner::Operator;
    // A character device (/dev/null, a printer) is written in place, where that is useful.
    bool devices = false;
    // How long a device may take nothing before the write fails.
    int device_timeout_ms = 5000;
};

// Why a name cannot be written: `kind` when it is something that is no file ("a FIFO"),
// else the system's error number.
struct OutputRefusal {
    int error = 0;
    std::string_view kind;
    std::string detail;  // replaces the system's text when set
    // "No such file or directory", "a FIFO, not a file", ...
    std::string reason() const;
};

class OutputFile {
  public:
    // Checks the name and creates the new file. nullptr and `refusal` when it cannot.
    static std::unique_ptr<OutputFile> create(const std::string& path, const OutputOptions& options,
                                              OutputRefusal& refusal);
    ~OutputFile();  // removes the new file unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends; false once anything failed (see error()).
    bool write(const void* bytes, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Flushes the new file to the disk and closes it; false when anything failed so far. For
    // several files that belong together: all flushed first, then all committed.
    bool flush();
    // Flushes (when not done yet) and renames the new file over the target. False (the target
    // as it was, the new file gone) when anything failed on the way.
    bool commit();
    // Removes the new file; the target stays as it was.
    void abandon();

    const std::string& path() const { return path_; }
    bool is_device() const { return device_; }
    // Why writing failed ("No space left on device", "File too large"); "" while all is well.
    const std::string& error() const { return error_; }
    int error_number() const { return error_number_; }

  private:
    OutputFile(std::string path, std::string target, std::string temp, int fd, bool device,
               int timeout_ms, UnfinishedFile tracker);
    void fail(int error_number, std::string_view text = {});

    std::string path_;    // as the caller named it
    std::string target_;  // what the new file replaces (a link followed)
    std::string temp_;    // the new file; empty for a device
    int fd_;
    bool device_;
    int timeout_ms_;
    UnfinishedFile tracker_;
    bool done_ = false;
    bool flushed_ = false;
    int error_number_ = 0;
    std::string error_;
};

// The whole of `bytes` to `path` through an OutputFile. False with `refusal` set otherwise.
bool write_whole_file(const std::string& path, std::string_view bytes, const OutputOptions& options,
                      OutputRefusal& refusal);

// Whether two names are one file: the same device and inode where both exist (a character
// device never counts, as it keeps nothing), the same name in the same directory where one
// does not exist yet. A look-up that fails for any reason other than "no such file" gives
// Unknown, which callers refuse like Same.
enum class Sameness { Different, Same, Unknown };
Sameness same_file(const std::string& a, const std::string& b, int* error = nullptr);

// Whether `path` (or the file a symbolic link there leads to) is in directory `dir`.
Sameness inside_directory(const std::string& path, const std::string& dir, int* error = nullptr);

// The files a run reads or keeps besides the operator's outputs (the settings file, the
// simulated head, the signal trace, a command's input): an output must be none of them.
class RunFiles {
  public:
    // `what` names the file in a refusal, e.g. "the signal trace".
    void add_file(std::string what, std::string path);
    void add_directory(std::string what, std::string path);  // anything inside it
    // "" when `output` is none of them; otherwise what it is ("the signal trace run.vcd", or
    // "cannot tell whether it is the signal trace run.vcd: Permission denied").
    std::string clash(const std::string& output) const;
    // The role alone of the entry `output` clashes with ("the signal trace"); "" when none.
    std::string clash_role(const std::string& output) const;

  private:
    struct Entry {
        std::string what;
        std::string path;
        bool directory;
    };
    const Entry* find(const std::string& output, int& error) const;
    std::vector<Entry> entries_;
};

}  // namespace platform
