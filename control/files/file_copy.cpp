#include "control/files/file_copy.h"

#include <algorithm>
#include <array>

namespace control {

namespace {

// A whole chunk while one fits before last + 1, then the rest; nothing past the buffer's end.
std::size_t chunk_length(std::size_t buffer_size, std::uint32_t p, std::uint32_t last) {
    if (p > last || p >= buffer_size) return 0;
    std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{last} + 1, buffer_size);
    return static_cast<std::size_t>(std::min<std::uint64_t>(end - p, kChunkSize));
}

// The chunk loop of both copies: `move` moves n bytes at address p through the transfer block
// and returns how many it moved; a short chunk, the last one or a short move ends the copy.
template <typename Move>
std::uint32_t copy_in_chunks(std::size_t buffer_size, std::uint32_t first, std::uint32_t last,
                             Move move) {
    std::uint32_t p = first;
    for (;;) {
        std::size_t n = chunk_length(buffer_size, p, last);
        if (n == 0) return p - 1;
        std::size_t moved = move(p, n);
        p += static_cast<std::uint32_t>(moved);
        if (n != kChunkSize || moved != n) return p - 1;
    }
}

}  // namespace

std::uint32_t copy_file_to_buffer(std::span<std::uint8_t> buffer, ByteStream& file,
                                  std::uint32_t first, std::uint32_t last) {
    std::array<std::uint8_t, kChunkSize> block;
    return copy_in_chunks(buffer.size(), first, last, [&](std::uint32_t p, std::size_t n) {
        std::size_t got = file.read(std::span(block).first(n));
        std::copy_n(block.begin(), got, buffer.begin() + p);
        return got;
    });
}

std::uint32_t copy_buffer_to_file(std::span<const std::uint8_t> buffer, ByteStream& file,
                                  std::uint32_t first, std::uint32_t last) {
    std::array<std::uint8_t, kChunkSize> block;
    return copy_in_chunks(buffer.size(), first, last, [&](std::uint32_t p, std::size_t n) {
        std::copy_n(buffer.begin() + p, n, block.begin());
        return file.write(std::span<const std::uint8_t>(block).first(n));
    });
}

}  // namespace control
