#pragma once
// The ring of the last 20 successful loads. It tells where files were put, not what the buffer
// holds now: saves and edits leave it alone.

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

// The slot that the next successful load fills.
inline LoadedFileEntry& next_entry(LoadedFileList& list) {
    return list.entries[list.next_slot];
}

// After a load has filled next_entry: from the 21st load on, each replaces the oldest.
inline void advance_slot(LoadedFileList& list) {
    if (++list.next_slot == LoadedFileList::kSlots) {
        list.next_slot = 0;
        list.wrapped = true;
    }
}

// Where the listing begins: the oldest entry still held.
inline std::uint16_t oldest_slot(const LoadedFileList& list) {
    return list.wrapped ? list.next_slot : 0;
}

}  // namespace control
