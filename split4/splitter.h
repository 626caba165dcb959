#pragma once
// split4: one file split four ways, byte by byte in turn.

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace split4 {

// The source is read a block at a time and each block's four shares are written with one
// write each. The block is large so that a big file costs few system calls; a multiple of 4
// keeps every block starting at output 1.
constexpr std::size_t SplitBlockSize = 256 * 1024;

// One block's shares: byte 4k + p of the block goes to part p at k.
struct PartBlocks {
    explicit PartBlocks(std::size_t block_size);
    std::array<std::vector<unsigned char>, 4> data;
    std::array<std::size_t, 4> count{};
};

// Distributes the first `size` bytes of `block` (at most the block size `parts` was made for).
void distribute_block(const unsigned char* block, std::size_t size, PartBlocks& parts);

enum class SplitStatus { ok, read_error, write_error };

struct SplitOutcome {
    SplitStatus status = SplitStatus::ok;
    int failed_part = -1;  // 0 to 3 after a write error
};

// Reads the source block by block and writes each block's four shares, parts 0 to 3 in turn,
// until a block comes back short. `read_block(buffer, size, got)` fills up to `size` bytes, sets
// `got` and returns false on a read error; `write_part(part, bytes, count)` returns false when
// not all bytes were written. `block_size` must be a multiple of 4.
template <class ReadBlock, class WritePart>
SplitOutcome split_four_ways(ReadBlock&& read_block, WritePart&& write_part,
                             std::size_t block_size = SplitBlockSize) {
    std::vector<unsigned char> block(block_size);
    PartBlocks parts(block_size);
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
