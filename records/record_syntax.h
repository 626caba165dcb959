#pragma once
// The check of one record line, shared by the lenient reading of the converter and the strict
// reading for programming: both take the same bytes apart, they differ only in what they do
// with a record that is not whole.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace records {

// Longest record in bytes from its count byte to its checksum: an Intel record of 255 data
// bytes has 5 more; an S-record's count of 255 leaves out only the count byte itself.
constexpr std::size_t MaxRecordBytes = 260;

enum class RecordCheck {
    ok,
    short_line,    // the line ends before the bytes its count announces
    bad_digit,     // a character that is no hexadecimal digit stands among them
    bad_checksum,  // the bytes are all there but do not sum as they must
};

// What the two forms' count bytes leave out, and what all bytes of a record sum to.
struct RecordForm {
    std::size_t bytes_beyond_count;
    std::uint8_t byte_sum;
};
inline constexpr RecordForm IntelForm{5, 0x00};    // count, address (2), type, ..., checksum
inline constexpr RecordForm SRecordForm{1, 0xFF};  // the count covers all bytes after it

struct CheckedRecord {
    RecordCheck check = RecordCheck::ok;
    std::size_t size = 0;  // bytes from the count byte to the checksum, as the count announces
    std::size_t end = 0;   // position in the line just past the checksum's digits
};

// Takes apart the record whose count byte stands at `first` in `line` (the characters after
// the start code and, for S-records, the type): decodes its bytes into `bytes` (room for
// MaxRecordBytes), count byte first, and checks that they are whole and sum as they must.
CheckedRecord check_record(std::string_view line, std::size_t first, RecordForm form,
                           std::uint8_t* bytes);

// True for the blanks that may surround a record: space, tab, CR, LF, FF, VT.
inline bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// `line` without the blanks at its ends.
std::string_view trim_blanks(std::string_view line);

// Address bytes of S-record type 0-9 ('0' to '9'); 0 for S4, which has no defined form.
std::size_t s_record_address_bytes(char type);

}  // namespace records
