// Any source: the four outputs must be its bytes taken in turn, with the expected sizes, and
// nothing may be read or written outside the blocks.
//
// Input layout: byte 0 chooses a small block size (4 to 64 bytes) so that short inputs span
// many blocks; the rest is the source, which is also split with the program's own block size.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "split4/splitter.h"

namespace {

void check_split(const std::uint8_t* data, std::size_t size, std::size_t block_size) {
    std::size_t position = 0;
    std::array<std::string, 4> parts;
    const split4::SplitOutcome outcome = split4::split_four_ways(
        [&](unsigned char* buffer, std::size_t wanted, std::size_t& got) {
            got = std::min(wanted, size - position);
            if (got > 0) std::memcpy(buffer, data + position, got);
            position += got;
            return true;
        },
        [&](int part, const unsigned char* bytes, std::size_t count) {
            parts[static_cast<std::size_t>(part)].append(reinterpret_cast<const char*>(bytes),
                                                         count);
            return true;
        },
        block_size);
    if (outcome.status != split4::SplitStatus::ok || position != size) std::abort();
    for (std::size_t part = 0; part < 4; ++part) {
        if (parts[part].size() != (size + 3 - part) / 4) std::abort();
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (static_cast<std::uint8_t>(parts[i % 4][i / 4]) != data[i]) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t input_size) {
    if (input_size == 0) return 0;
    check_split(input + 1, input_size - 1, 4 * (1 + input[0] % 16));
    check_split(input + 1, input_size - 1, split4::SplitBlockSize);
    return 0;
}
