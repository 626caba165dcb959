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

}  // namespace

std::uint32_t copy_file_to_buffer(std::span<std::uint8_t> buffer, ByteStream& file,
                                  std::uint32_t first, std::uint32_t last) {
    std::array<std::uint8_t, kChunkSize> block;
    std::uint32_t p = first;
    for (;;) {
        std::size_t n = chunk_length(buffer.size(), p, last);
        if (n == 0) return p - 1;
        std::size_t got = file.read(std::span(block).first(n));
        std::copy_n(block.begin(), got, buffer.begin() + p);
        p += static_cast<std::uint32_t>(got);
        if (n != kChunkSize || got != n) return p - 1;
    }
}

std::uint32_t copy_buffer_to_file(std::span<const std::uint8_t> buffer, ByteStream& file,
                                  std::uint32_t first, std::uint32_t last) {
    std::array<std::uint8_t, kChunkSize> block;
    std::uint32_t p = first;
    for (;;) {
        std::size_t n = chunk_length(buffer.size(), p, last);
        if (n == 0) return p - 1;
        std::copy_n(buffer.begin() + p, n, block.begin());
        std::size_t written = file.write(std::span<const std::uint8_t>(block).first(n));
        p += static_cast<std::uint32_t>(written);
        if (n != kChunkSize || written != n) return p - 1;
    }
}

}  // namespace control
