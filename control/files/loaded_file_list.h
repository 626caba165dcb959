#pragma once
// The ring of the last 20 successful loads.

#include <array>
#include <cstdint>
#include <string>

namespace control {

struct LoadedFileEntry {
    std::string file_name;  // as typed, at most 24 characters
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // last address stored; start - 1 for an empty file
};

struct LoadedFileList {
    static constexpr std::uint16_t kSlots = 20;
    std::array<LoadedFileEntry, kSlots> entries{};
    std::uint16_t next_slot = 0;
    bool wrapped = false;
};

}  // namespace control
