#pragma once
// Builders of well-formed Intel HEX and S-record lines for the tests.

#include <cstdint>
#include <string>
#include <vector>

namespace hex2bin_test {

using Bytes = std::vector<std::uint8_t>;

// ":LLAAAATT<data>CC" and CR LF; `count` replaces the true byte count when given.
std::string intel_record(int type, std::uint16_t address, const Bytes& data = {},
                         int count = -1);
// A type 02 record setting the current segment.
std::string intel_segment(std::uint16_t segment);

// "S<type>NN<address><data>CC" and LF, with 2, 3 or 4 address bytes for S1/S5/S9, S2/S8 and
// S3/S7; `count` replaces the true count when given.
std::string s_record(int type, std::uint32_t address, const Bytes& data = {}, int count = -1);

// `size` bytes starting at `first`, each one more than the one before.
Bytes ramp(std::size_t size, std::uint8_t first);

}  // namespace hex2bin_test
