#pragma once
// Intel HEX and Motorola S-record files for programming: recognising them, reading them
// strictly into a buffer, and writing a buffer back as records.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace records {

enum class RecordFormat { intel_hex, motorola_s };

// The record format of a file's content, recognised by the form of its first non-blank line
// (after a UTF-8 byte-order mark): ':' or 'S' and a type digit, then printable text (its count
// and checksum are the loader's to check, so that a damaged first record is reported, not
// taken for binary); nullopt otherwise (binary).
std::optional<RecordFormat> detect_record_format(std::string_view text);

struct StrictLoadResult {
    bool ok = false;
    std::string error;           // one line naming the line number, e.g. "line 12: checksum error"
    // 0 when ok; without an end record, the line after the last
    std::size_t error_line = 0;
    // Record addresses (before the offset is taken off) of the lowest and highest data byte;
    // both 0 when the file holds no data byte.
    std::uint64_t lowest = 0, highest = 0;
    std::size_t bytes = 0;  // data bytes read
    std::size_t lines = 0;  // lines read, up to the end record or the error
};

// Receives the bytes of each data record at the linear address of its first byte; returns ""
// or the reason the bytes cannot be taken, which fails the reading at that record's line.
using RecordSink =
    std::function<std::string(std::uint64_t address, std::span<const std::uint8_t> data)>;

// Strict reading for programming: every record's checksum is checked; Intel types 00/01/02/04
// (04 extended linear address, 02 extended segment address; 03/05 start addresses accepted and
// ignored); S0/S1/S2/S3/S5/S6/S7/S8/S9 (the count in S5/S6 must match the data records before
// it); lines of any length, blanks around a record, blank lines and a UTF-8 byte-order mark
// before the first line allowed. Reading ends at the end record (01, S7/S8/S9); a file without
// one may have been cut short and is an error, as is a line that is not a valid record (named
// by its number). Addresses run on linearly across 64 KB boundaries. A file without data
// records (an empty one too) is ok with `bytes` 0 as long as it ends with its end record: the
// caller decides what that means.
StrictLoadResult read_records_strict(std::string_view text, RecordFormat format,
                                     const RecordSink& sink);

// read_records_strict into a buffer: every data byte goes to buffer[address - offset]; a byte
// below the offset or outside the buffer after the offset is an error naming the line. Bytes
// that the file does not cover are left as they are (the caller fills FF first); after an
// error the buffer holds the records before the bad line.
StrictLoadResult load_records_strict(std::string_view text, RecordFormat format,
                                     std::uint32_t offset, std::span<std::uint8_t> buffer);

// The reason a file without its end record is refused.
inline constexpr std::string_view NoEndRecord = "no end record: the file may be cut short";

// Writers, for reading a chip into a HEX or S-record file: lines of 16 data bytes (a line never
// crosses a 64 KB boundary), LF line ends, and an end record. Intel: type 04 records only where
// the upper 16 address bits change from 0 or from the line before. Motorola: S1 records when
// every address fits 16 bits, otherwise S2 (24 bits) or S3, with the matching end record
// S9/S8/S7.
std::string write_intel_hex(std::span<const std::uint8_t> bytes, std::uint32_t start_address);
std::string write_s_records(std::span<const std::uint8_t> bytes, std::uint32_t start_address);

}  // namespace records
