#pragma once
// The files the commands program from and read into: raw binary, Intel HEX or S-records.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/output_file.h"

namespace control {

enum class FileFormat { automatic, bin, ihex, srec };

std::string_view format_name(FileFormat format);  // "auto", "bin", "ihex", "srec"

struct ImageLoad {
    bool ok = false;
    std::string error;  // one line naming the file (and the line of a record at fault)
    FileFormat format = FileFormat::bin;  // the form the file was read in
    std::uint32_t bytes = 0;              // data bytes placed in the buffer
};

// Places the file's bytes into `buffer` and leaves the bytes it does not cover as they are.
// Binary: the file's first byte at buffer address `offset`. HEX and S-records: each record at
// its address less `offset`, strictly (checksums, every line a record). `automatic` tells HEX
// and S-records by their content, anything else is binary. A byte that would fall outside the
// buffer is an error.
ImageLoad load_image(const std::string& name, FileFormat format, std::uint32_t offset,
                     std::span<std::uint8_t> buffer);

// The form a file is written in: the one asked for, else by the name's extension (.hex and .ihx
// Intel HEX; .s19, .s28, .s37 and .srec S-records; any other binary).
FileFormat output_format(const std::string& name, FileFormat requested);

// The file `read` writes, checked and begun before the pass: a FIFO, a socket, a block device
// or a name that cannot be written is refused with `error` set ("o.fifo: a FIFO, not a file"),
// and nothing is written; what the name held stays there until the file is complete.
std::unique_ptr<platform::OutputFile> open_output(const std::string& name, std::string& error);

// Writes `bytes`, whose first byte belongs at `address` (HEX and S-records carry it; binary
// holds the bytes alone), and puts the file in place. False with `error` set when it cannot be
// written whole; the name then keeps what it held.
bool save_image(platform::OutputFile& file, FileFormat format, std::span<const std::uint8_t> bytes,
                std::uint32_t address, std::string& error);

}  // namespace control
