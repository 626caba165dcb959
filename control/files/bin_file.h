#pragma once
// Files of raw bytes as load and save use them: opened by the name exactly as typed (relative
// names resolve against the current directory), read and written unbuffered so that every
// count the copy routines see is what reached the file.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/output_file.h"

namespace control {

// An open file as the copy routines see it.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads up to block.size() bytes; fewer only at the end of the file or on a read error.
    virtual std::size_t read(std::span<std::uint8_t> block) = 0;
    // Writes the block; fewer bytes only when the file takes no more (disk full, write error).
    virtual std::size_t write(std::span<const std::uint8_t> block) = 0;
};

class BinFile : public ByteStream {
public:
    BinFile() = default;
    BinFile(const BinFile&) = delete;
    BinFile& operator=(const BinFile&) = delete;
    // A file being written and not closed is abandoned: the name keeps what it held.
    ~BinFile() override {
        out_.reset();
        close();
    }

    // False when the file cannot be opened for reading; a directory is not a file. Opening
    // never blocks; a FIFO, a socket or a block device is refused (see refused_as()).
    bool open_for_reading(const std::string& name);
    // Begins a new file that replaces the one of that name when close() finds it complete;
    // false when that cannot be done. A FIFO, a socket or a block device of that name is
    // refused (see refused_as()); a character device is written in place.
    bool create(const std::string& name);
    // After a refusal: what the name is when it exists but is no file to use ("a FIFO");
    // empty when it could not be opened at all.
    std::string_view refused_as() const { return refused_as_; }
    // False when the system reports that what was written did not reach the file. A file
    // being written is put in place only when every write reached it; otherwise the name keeps
    // what it held.
    bool close();

    std::size_t read(std::span<std::uint8_t> block) override;
    std::size_t write(std::span<const std::uint8_t> block) override;

private:
    int fd_ = -1;
    std::unique_ptr<platform::OutputFile> out_;
    std::string_view refused_as_;
};

// True when something other than a directory goes by this name, readable or not: a save asks
// before it replaces it.
bool file_exists(const std::string& name);

}  // namespace control
