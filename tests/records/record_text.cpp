/*
 * Builds Intel HEX and S-record lines as upper-case hex text with their checksums, so tests can
 * write input without working out digits by hand. A count argument of zero or more replaces the
 * true byte count, which lets tests make damaged records.
 */
#include "tests/records/record_text.h"

#include <cstdio>

namespace hex2bin_test {

namespace {

std::string hex_bytes(const Bytes& bytes) {
    std::string text;
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text;
}

// Intel: the two's complement of the byte sum; S-records: its ones' complement.
std::uint8_t checksum(const Bytes& bytes, bool ones) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    // Only the low byte of the sum counts. For 02 12 34 00 01 02 the sum is 0x4B, so Intel gives
    // 0x100-0x4B = 0xB5; a zero low byte gives 0x100, which the cast turns into 0.
    return static_cast<std::uint8_t>(ones ? 0xFF - (sum & 0xFF) : 0x100 - (sum & 0xFF));
}

}  // namespace

std::string intel_record(int type, std::uint16_t address, const Bytes& data, int count) {
    Bytes head = {static_cast<std::uint8_t>(count < 0 ? data.size() : count),
                  static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address),
                  static_cast<std::uint8_t>(type)};
    Bytes all = head;
    all.insert(all.end(), data.begin(), data.end());
    return ":" + hex_bytes(all) + hex_bytes({checksum(all, false)}) + "\r\n";
}

std::string intel_segment(std::uint16_t segment) {
    return intel_record(2, 0, {static_cast<std::uint8_t>(segment >> 8),
                               static_cast<std::uint8_t>(segment)});
}

std::string s_record(int type, std::uint32_t address, const Bytes& data, int count) {
    // All other types, S0, S1, S5 and S9 among them, take 2 address bytes; the address is written
    // high byte first.
    const int address_bytes = (type == 2 || type == 8) ? 3 : (type == 3 || type == 7) ? 4 : 2;
    Bytes all;
    for (int i = address_bytes - 1; i >= 0; --i) {
        all.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    }
    all.insert(all.end(), data.begin(), data.end());
    // The S count covers address, data and the checksum byte itself, hence the +1; it is put in
    // front before the checksum is taken, so the checksum covers it too.
    const int true_count = static_cast<int>(all.size()) + 1;
    all.insert(all.begin(), static_cast<std::uint8_t>(count < 0 ? true_count : count));
    return "S" + std::to_string(type) + hex_bytes(all) + hex_bytes({checksum(all, true)}) + "\n";
}

Bytes ramp(std::size_t size, std::uint8_t first) {
    Bytes bytes(size);
    // Wraps past 0xFF: ramp(3, 0xFE) gives FE FF 00.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

}  // namespace hex2bin_test
