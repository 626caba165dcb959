/*
 * Recognises Intel HEX and S-record text and reads it strictly. read_records_strict runs a
 * RecordLineReader over the text and hands it to load_intel or load_s_records, which share one
 * StrictLoad. Its check() decodes each trimmed line into a fixed byte array through check_record.
 * Its place() passes data bytes to the caller's sink and tracks the lowest and highest address and
 * the byte count. The first failure stores its line and reason and stops the pass; an end record
 * stops it with success. load_records_strict supplies a sink that copies into a buffer at address
 * minus offset.
 */
#include "records/records.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "records/hex_digits.h"
#include "records/record_lines.h"
#include "records/record_syntax.h"

namespace records {

namespace {

// Upper-case hexadecimal, at least `width` digits.
std::string hex_text(std::uint64_t value, int width = 4) {
    char text[24];
    // Wider values are not cut: hex_text(0x12345) gives "12345", and hex_text(0xA, 2) gives "0A".
    std::snprintf(text, sizeof text, "%0*llX", width, static_cast<unsigned long long>(value));
    return text;
}

// bad_digit and any other check fall to the general message.
const char* check_message(RecordCheck check) {
    switch (check) {
        case RecordCheck::short_line: return "record shorter than its byte count";
        case RecordCheck::bad_checksum: return "checksum error";
        default: return "not a valid record";
    }
}

// One strict pass: the state shared by the Intel and the S-record rules.
class StrictLoad {
public:
    explicit StrictLoad(const RecordSink& sink) : sink_(sink) {}

    // Returns false so that callers can end their pass with "return load.fail(...)".
    bool fail(std::size_t line, const std::string& reason) {
        result_.ok = false;
        result_.error = "line " + std::to_string(line) + ": " + reason;
        result_.error_line = line;
        return false;
    }

    // The input ended before its end record, which the line after the last should have held.
    bool no_end_record(std::size_t lines) {
        result_.ok = false;
        result_.error = std::string(NoEndRecord) + " (" + std::to_string(lines) + " line" +
                        (lines == 1 ? "" : "s") + ")";
        result_.error_line = lines + 1;
        return false;
    }

    // A record whose start code stands at position 0 of `record` and whose count byte at
    // `first`: whole, with its checksum, and nothing after it.
    bool check(std::size_t line, std::string_view record, std::size_t first, RecordForm form) {
        const CheckedRecord checked = check_record(record, first, form, bytes_.data());
        if (checked.check != RecordCheck::ok) return fail(line, check_message(checked.check));
        // Blanks were trimmed before, so anything after the checksum's digits is extra characters.
        if (checked.end != record.size()) return fail(line, "record longer than its byte count");
        size_ = checked.size;
        return true;
    }

    // Hands `count` data bytes from `data` at record address `address` (linear) to the sink.
    bool place(std::size_t line, std::uint64_t address, const std::uint8_t* data,
               std::size_t count) {
        // An empty record reaches neither the sink nor the range, and last below cannot wrap under
        // address.
        if (count == 0) return true;
        const std::uint64_t last = address + count - 1;
        if (const std::string refused = sink_(address, {data, count}); !refused.empty())
            return fail(line, refused);
        // bytes is 0 only before the first data byte, so that byte sets both ends of the range.
        if (result_.bytes == 0 || address < result_.lowest) result_.lowest = address;
        if (result_.bytes == 0 || last > result_.highest) result_.highest = last;
        result_.bytes += count;
        return true;
    }

    const std::uint8_t* bytes() const { return bytes_.data(); }
    std::size_t size() const { return size_; }
    StrictLoadResult& result() { return result_; }

private:
    const RecordSink& sink_;
    std::array<std::uint8_t, MaxRecordBytes> bytes_{};
    std::size_t size_ = 0;
    StrictLoadResult result_;
};

// Intel: bytes are count, address high and low, type, data, checksum.
bool load_intel(RecordLineReader& lines, StrictLoad& load) {
    // The base set by a 02 or 04 record applies to every later data record until the next such
    // record.
    std::uint32_t base = 0;
    for (std::string_view line; lines.next(line);) {
        const std::size_t number = lines.line_number();
        const std::string_view record = trim_blanks(line);
        if (record.empty()) continue;
        if (record[0] != ':') return load.fail(number, "not a valid record");
        if (!load.check(number, record, 1, IntelForm)) return false;
        const std::uint8_t* b = load.bytes();
        const std::size_t count = b[0];
        const std::uint32_t address = b[1] << 8 | b[2];
        switch (b[3]) {
            case 0x00:
                // Added in 64 bits: after an 04 record with 00 01, data at 0x0010 lands at
                // 0x10010.
                if (!load.place(number, std::uint64_t{base} + address, b + 4, count)) return false;
                break;
            case 0x01:
                // The end record stops reading; lines after it are never looked at or counted.
                return true;
            case 0x02:
            case 0x04:
                if (count != 2) return load.fail(number, "address record without 2 data bytes");
                // An 02 base is the value times 16, an 04 base the value times 65536, so 02 with
                // 10 00 and 04 with 00 01 both give 0x10000.
                base = static_cast<std::uint32_t>(b[4] << 8 | b[5]) << (b[3] == 0x02 ? 4 : 16);
                break;
            case 0x03:
            case 0x05:
                break;  // start addresses mean nothing to a chip
            default:
                return load.fail(number, "unknown record type " + hex_text(b[3], 2));
        }
    }
    // The input ran out without a type 01 record.
    return load.no_end_record(lines.line_number());
}

// S-records: bytes are count, address (2, 3 or 4), data, checksum.
bool load_s_records(RecordLineReader& lines, StrictLoad& load) {
    // Counts S1/S2/S3 records for the S5/S6 check.
    std::size_t data_records = 0;
    for (std::string_view line; lines.next(line);) {
        const std::size_t number = lines.line_number();
        const std::string_view record = trim_blanks(line);
        if (record.empty()) continue;
        if (record[0] != 'S' || record.size() < 2) return load.fail(number, "not a valid record");
        const char type = record[1];
        const std::size_t address_bytes = s_record_address_bytes(type);
        if (address_bytes == 0) {
            // A type 'X' is named "S?", and S4 is named "S4".
            return load.fail(number, std::string("unknown record type S") +
                                         (hex_digit(type) >= 0 ? std::string(1, type) : "?"));
        }
        if (!load.check(number, record, 2, SRecordForm)) return false;
        // The record must hold its count byte, its address and its checksum, so S1 needs at least
        // 4 bytes.
        if (load.size() < address_bytes + 2) {
            return load.fail(number, "record shorter than its address");
        }
        const std::uint8_t* b = load.bytes();
        std::uint32_t address = 0;
        for (std::size_t i = 0; i < address_bytes; ++i) address = address << 8 | b[1 + i];
        // An S1 record with count byte 0x13 has size 20, which gives 20 - 2 - 2 = 16 data bytes.
        const std::size_t count = load.size() - address_bytes - 2;
        switch (type) {
            case '1':
            case '2':
            case '3':
                // S-record addresses are used as they stand; no base applies.
                if (!load.place(number, address, b + 1 + address_bytes, count)) return false;
                ++data_records;
                break;
            case '5':
            case '6':
                // A count that differs says that data records were lost on the way.
                if (address != data_records) {
                    return load.fail(number, "record count " + std::to_string(address) +
                                                 " but " + std::to_string(data_records) +
                                                 " data records before it");
                }
                break;
            case '7':
            case '8':
            case '9':
                return true;
            default:
                break;  // S0: the header
        }
    }
    return load.no_end_record(lines.line_number());
}

}  // namespace

std::optional<RecordFormat> detect_record_format(std::string_view text) {
    // A first line of plain text that starts as a record is taken as one even when it is
    // damaged, so that the loader names its fault instead of the text being taken for a binary.
    const auto printable = [](std::string_view line) {
        return std::all_of(line.begin(), line.end(),
                           [](char c) { return c >= 0x20 && c <= 0x7E; });
    };
    RecordLineReader lines(text);
    for (std::string_view line; lines.next(line);) {
        const std::string_view record = trim_blanks(line);
        if (record.empty()) continue;
        // Any byte outside printable ASCII in the first record line makes the content binary.
        if (!printable(record)) return std::nullopt;
        if (record[0] == ':') return RecordFormat::intel_hex;
        if (record.size() >= 2 && record[0] == 'S' && record[1] >= '0' && record[1] <= '9')
            return RecordFormat::motorola_s;
        // Only the first non-blank line decides; any other start makes the content binary.
        return std::nullopt;
    }
    return std::nullopt;
}

StrictLoadResult read_records_strict(std::string_view text, RecordFormat format,
                                     const RecordSink& sink) {
    RecordLineReader lines(text);
    StrictLoad load(sink);
    // Any format other than intel_hex is read as S-records.
    const bool ok = format == RecordFormat::intel_hex ? load_intel(lines, load)
                                                      : load_s_records(lines, load);
    // ok is set from the pass's return value, and lines is taken from the reader, which stopped at
    // the end record or the failing line.
    StrictLoadResult result = load.result();
    result.ok = ok;
    result.lines = lines.line_number();
    // After a failure the range reads 0 even though bytes may count data already placed.
    if (!ok || result.bytes == 0) result.lowest = result.highest = 0;
    return result;
}

StrictLoadResult load_records_strict(std::string_view text, RecordFormat format,
                                     std::uint32_t offset, std::span<std::uint8_t> buffer) {
    return read_records_strict(
        text, format,
        [&](std::uint64_t address, std::span<const std::uint8_t> data) -> std::string {
            // place() never passes an empty record, so last is at least address.
            const std::uint64_t last = address + data.size() - 1;
            if (address < offset)
                return "address " + hex_text(address) + " below the offset " + hex_text(offset);
            // Measured from the offset. With offset 0x8000 and 0x8000 bytes, a record at
            // 0xFFF8-0x10007 gives 0x8007 and is refused whole: none of its bytes are copied.
            if (last - offset >= buffer.size()) {
                return "data at " + hex_text(address) + "-" + hex_text(last) +
                       " past the end of the buffer (offset " + hex_text(offset) + ", size " +
                       hex_text(buffer.size()) + ")";
            }
            std::copy(data.begin(), data.end(), buffer.begin() + (address - offset));
            return "";
        });
}

}  // namespace records
