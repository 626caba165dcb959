#include "control/files/loaded_files_screen.h"

namespace control {

void show_loaded_files(Programmer& p) {
    Console& c = p.console;
    const LoadedFileList& list = p.loaded_files;
    clear_screen(c);
    print(c, "Start   End          File name\n");
    // Slots no load has filled yet are listed too, as 0000---0000 with no name.
    std::uint16_t slot = oldest_slot(list);
    for (std::uint16_t i = 0; i < LoadedFileList::kSlots; ++i) {
        const LoadedFileEntry& e = list.entries[slot];
        print(c, "%04hX---%04hX : %s\n", e.start, e.end, e.file_name);
        slot = static_cast<std::uint16_t>((slot + 1) % LoadedFileList::kSlots);
    }
    print(c, "\n    Press any key to continue ....");
    wait_any_key(c);
    clear_window(c, 0, 0, 24, 79);
}

}  // namespace control
