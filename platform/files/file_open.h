#pragma once
// Opening files whose names others may have planted: without blocking on a FIFO or a terminal,
// refusing what is not a file, and replacing instead of writing through a symbolic link.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What a name is when it is not a regular file ("a directory", "a FIFO", "a socket", "a block
// device", "a character device", "a symbolic link"); "" for a regular file.
std::string_view file_kind(mode_t mode);

struct OpenedFile {
    int fd = -1;            // open for reading (blocking reads for a regular file) when >= 0
    int error = 0;          // the open's errno when it failed (ENOENT: no such name)
    std::string_view kind;  // set instead when the name is something not to be read
    // "No such file or directory", "a FIFO, not a file", "a symbolic link", ...
    std::string reason() const;
};

enum class Links { Follow, Refuse };

// Opens `path` for reading without blocking. A regular file is taken, and a character device
// when `devices` is true (it stays non-blocking: a read with nothing there ends the data);
// anything else is closed again and named in `kind`. With Links::Refuse a symbolic link is
// refused as "a symbolic link".
OpenedFile open_for_reading(const std::string& path, Links links, bool devices);

// Reads what the open file holds, at most `limit` bytes, and closes it. False on a read error.
bool read_and_close(int fd, std::string& bytes, std::size_t limit = SIZE_MAX);

// Writes `bytes` to a new file beside `path` and renames it over `path`: a symbolic link or
// anything else planted there is replaced, never written through. False with errno set.
bool replace_file(const std::string& path, std::string_view bytes);

}  // namespace platform
