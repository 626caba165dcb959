#pragma once
// The files the commands program from and read into: raw binary, Intel HEX or S-records.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

// Writes `bytes`, whose first byte belongs at `address` (HEX and S-records carry it; binary
// holds the bytes alone). False with `error` set when the file cannot be written whole.
bool save_image(const std::string& name, FileFormat format, std::span<const std::uint8_t> bytes,
                std::uint32_t address, std::string& error);

// False with `error` set when a file of that name cannot be written; nothing is changed.
bool check_writable(const std::string& name, std::string& error);

}  // namespace control
