#pragma once
// Copies between an open file and the buffer in chunks of 512 bytes, each through a transfer
// block of the copy's own.

#include <cstdint>
#include <span>

#include "control/files/bin_file.h"

namespace control {

constexpr std::size_t kChunkSize = 512;

// Reads the file into buffer addresses first..last until the file or the range ends. Returns
// the address of the last byte stored; first - 1 (32-bit) when nothing was stored.
std::uint32_t copy_file_to_buffer(std::span<std::uint8_t> buffer, ByteStream& file,
                                  std::uint32_t first, std::uint32_t last);

// Writes buffer addresses first..last to the file. Returns the address of the last byte
// written, so last exactly when every byte was written; first - 1 when none was.
std::uint32_t copy_buffer_to_file(std::span<const std::uint8_t> buffer, ByteStream& file,
                                  std::uint32_t first, std::uint32_t last);

}  // namespace control
