#pragma once
// split4: one file split four ways, byte by byte in turn.

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace split4 {

constexpr std::size_t SplitBlockSize = 2048;
constexpr std::size_t PartBlockSize = SplitBlockSize / 4;

// One source block's shares: byte 4k + p of the block goes to part p at k.
struct PartBlocks {
    std::array<std::array<unsigned char, PartBlockSize>, 4> data;
    std::array<std::size_t, 4> count;
};

// Distributes the first `size` bytes (at most SplitBlockSize) of `block`.
void distribute_block(const unsigned char* block, std::size_t size, PartBlocks& parts);

enum class SplitStatus { ok, read_error, write_error };

struct SplitOutcome {
    SplitStatus status = SplitStatus::ok;
    int failed_part = -1;  // 0 to 3 after a write error
};

// Reads the source block by block and writes each block's four shares, parts 0 to 3 in turn.
// `read_block(buffer, size, got)` fills up to `size` bytes, sets `got` and returns false on a
// read error; `write_part(part, bytes, count)` returns false when not all bytes were written.
template <class ReadBlock, class WritePart>
SplitOutcome split_four_ways(ReadBlock&& read_block, WritePart&& write_part) {
    std::array<unsigned char, SplitBlockSize> block;
    PartBlocks parts;
    for (;;) {
        std::size_t got = 0;
        if (!read_block(block.data(), block.size(), got)) return {SplitStatus::read_error, -1};
        distribute_block(block.data(), got, parts);
        for (int part = 0; part < 4; ++part) {
            if (!write_part(part, parts.data[part].data(), parts.count[part])) {
                return {SplitStatus::write_error, part};
            }
        }
        if (got < block.size()) return {};
    }
}

// `args` are the command-line arguments without the program name; answers are read from
// `console_in`, everything is printed to `console_out`. Returns the exit status: 0 when all
// four outputs were written whole, 1 on every failure.
int run_splitter(const std::vector<std::string>& args, std::FILE* console_in,
                 std::FILE* console_out);

}  // namespace split4
