// Writing a buffer as Intel HEX or S-records.

#include <algorithm>
#include <vector>

#include "records/records.h"

namespace records {

namespace {

// Data bytes per line. At most 16 bytes, so each line's count byte and the write_intel_hex reserve
// estimate of 44 characters hold: 1 + 8 + 32 + 2 digits and the line end.
constexpr std::size_t LineBytes = 16;
constexpr char Digits[] = "0123456789ABCDEF";
// S-record types by address bytes 2, 3 and 4.
constexpr const char* SDataStart[] = {"S1", "S2", "S3"};
// Both tables are indexed by address_bytes - 2.
constexpr const char* SEndStart[] = {"S9", "S8", "S7"};

// Appends one record: `start` (":" or "S1" ...), then `fields` and the data as digit pairs,
// then the checksum of them all (`ones` for the S-record form, two's complement for Intel).
void append_record(std::string& out, const char* start, const std::vector<std::uint8_t>& fields,
                   std::span<const std::uint8_t> data, bool ones) {
    // The sum covers every byte after the start code, so the checksum makes the bytes of the whole
    // record sum to 0x00 for Intel and 0xFF for S-records.
    std::uint8_t sum = 0;
    out += start;
    auto put = [&](std::uint8_t byte) {
        out += Digits[byte >> 4];
        out += Digits[byte & 0xF];
        sum = static_cast<std::uint8_t>(sum + byte);
    };
    for (std::uint8_t byte : fields) put(byte);
    for (std::uint8_t byte : data) put(byte);
    // The Intel end record has bytes 00 00 00 01, which sum to 01; -1 gives FF, as in
    // ":00000001FF".
    const std::uint8_t checksum = ones ? static_cast<std::uint8_t>(~sum)
                                       : static_cast<std::uint8_t>(-sum);
    out += Digits[checksum >> 4];
    out += Digits[checksum & 0xF];
    out += '\n';
}

// Calls `line(address, piece)` for pieces of up to 16 bytes that never cross a 64 KB boundary.
template <class Line>
void for_each_line(std::span<const std::uint8_t> bytes, std::uint32_t start_address, Line line) {
    // Kept in 64 bits so that a start near 0xFFFFFFFF plus the bytes done does not wrap.
    std::uint64_t address = start_address;
    for (std::size_t done = 0; done < bytes.size();) {
        // The next 64 KB boundary caps the piece: at address 0x1FFF8 only 8 bytes fit, and the
        // following line starts at 0x20000.
        const std::uint64_t to_boundary = 0x10000 - (address & 0xFFFF);
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>({LineBytes, bytes.size() - done,
                                                              to_boundary}));
        line(address, bytes.subspan(done, length));
        done += length;
        address += length;
    }
}

}  // namespace

std::string write_intel_hex(std::span<const std::uint8_t> bytes, std::uint32_t start_address) {
    std::string out;
    out.reserve(bytes.size() / LineBytes * 44 + 64);
    // upper starts at 0, so a type 04 record is written only when the upper 16 bits are not 0. A
    // start of 0x12345 first writes ":020000040001F9": the bytes 02 00 00 04 00 01 sum to 07, and
    // -7 is F9.
    std::uint64_t upper = 0;
    for_each_line(bytes, start_address, [&](std::uint64_t address, auto piece) {
        if ((address >> 16) != upper) {
            upper = address >> 16;
            append_record(out, ":", {2, 0, 0, 4, static_cast<std::uint8_t>(upper >> 8),
                                     static_cast<std::uint8_t>(upper)},
                          {}, false);
        }
        // The address field holds only the low 16 bits of the address; the 04 record above
        // supplies the rest.
        append_record(out, ":", {static_cast<std::uint8_t>(piece.size()),
                                 static_cast<std::uint8_t>(address >> 8),
                                 static_cast<std::uint8_t>(address), 0},
                      piece, false);
    });
    out += ":00000001FF\n";
    return out;
}

std::string write_s_records(std::span<const std::uint8_t> bytes, std::uint32_t start_address) {
    // An empty buffer still sizes the address by start_address, so only the end record is written.
    const std::uint64_t last =
        bytes.empty() ? start_address : std::uint64_t{start_address} + bytes.size() - 1;
    // The type is chosen once from the highest address, so every record uses it. A start of 0xFFF0
    // with 32 bytes ends at 0x1000F, which gives 3 address bytes and S2/S8.
    const std::size_t address_bytes = last <= 0xFFFF ? 2 : last <= 0xFFFFFF ? 3 : 4;
    auto fields = [&](std::size_t count, std::uint64_t address) {
        // The count covers the address, the data and the checksum.
        std::vector<std::uint8_t> head{static_cast<std::uint8_t>(address_bytes + count + 1)};
        // The address is written most significant byte first.
        for (std::size_t i = address_bytes; i-- > 0;) {
            head.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
        }
        return head;
    };
    std::string out;
    out.reserve(bytes.size() / LineBytes * 48 + 64);
    for_each_line(bytes, start_address, [&](std::uint64_t address, auto piece) {
        append_record(out, SDataStart[address_bytes - 2], fields(piece.size(), address), piece,
                      true);
    });
    // The end record carries address 0.
    append_record(out, SEndStart[address_bytes - 2], fields(0, 0), {}, true);
    return out;
}

}  // namespace records
