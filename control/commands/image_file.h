#pragma once
// The files the commands program from and read into: raw binary, Intel HEX or S-records.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/output_file.h"

namespace control {

enum class FileFormat { automatic, bin, ihex, srec };

std::string_view format_name(FileFormat format);  // "auto", "bin", "ihex", "srec"

// Buffer addresses from `first` to `last`, both included; they may lie past the buffer's end.
struct AddressRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

struct ImageLoad {
    bool ok = false;
    std::string error;  // one line naming the file (and the line of a record at fault)
    FileFormat format = FileFormat::bin;  // the form the file was read in
    std::uint64_t bytes = 0;              // data bytes the file holds
    AddressRange data;                    // the buffer addresses of its lowest and highest byte
    // Which buffer addresses the file sets (one flag a buffer byte), and where its bytes past
    // the buffer's last address lie, which no zone reaches.
    std::vector<bool> covered;
    std::optional<AddressRange> past_buffer;
};

// Places the file's bytes into `buffer` and leaves the bytes it does not cover as they are.
// Binary: the file's first byte at buffer address `offset`. HEX and S-records: each record at
// its address less `offset`, strictly (checksums, every line a record, the end record there).
// `automatic` tells HEX and S-records by their content, anything else is binary. Bytes past the
// buffer are counted, not placed; a record below the offset is an error.
ImageLoad load_image(const std::string& name, FileFormat format, std::uint32_t offset,
                     std::span<std::uint8_t> buffer);

// How the file's data lies against the buffer addresses `first` to `first` + `count` - 1 (the
// zone a pass walks): the bytes inside, and the stretches below and above it.
struct ZoneFit {
    std::uint64_t inside = 0;
    std::optional<AddressRange> below;
    std::optional<AddressRange> above;
    bool all_inside() const { return !below && !above; }
};
ZoneFit fit_in_zone(const ImageLoad& load, std::uint32_t first, std::uint32_t count);

// The name of a form as a person reads it: "binary", "Intel HEX", "S-records".
std::string_view form_name(FileFormat format);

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
