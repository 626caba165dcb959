/*
 * Checks the screen that lists the files loaded, read from a ring of twenty slots: before the ring
 * wraps, unused slots show zero addresses after the used ones, and after it wraps the twenty
 * newest show oldest first. load_files runs any number of loads in one dialog so that the ring can
 * be filled past its size.
 */
#include <gtest/gtest.h>

#include "control/files/load_save.h"
#include "control/files/loaded_files_screen.h"
#include "tests/support/bench.h"

using namespace control;
using test_support::Bench;

namespace {

// Loads `count` files in one dialog; the n-th (from 1) is Fn.BIN of n bytes, loaded at n * 0x100.
void load_files(Bench& b, int count) {
    std::string keys;
    for (int n = 1; n <= count; ++n) {
        std::string name = "F" + std::to_string(n) + ".BIN";
        b.dir.write(name, std::string(static_cast<std::size_t>(n), 'x'));
        // Each load ends with a space, which starts the next one.
        keys += name + "\r" + format("%hX", n * 0x100) + "\r ";
    }
    // The last space becomes a carriage return, which closes the dialog after the final load.
    keys.back() = '\r';
    b.keys.type(keys);
    load_file(b.programmer);
}

std::string list_line(int n) {
    // Four hex digits for start and end, with end = start + n - 1.
    return format("%04hX---%04hX : F%d.BIN", n * 0x100, n * 0x100 + n - 1, n);
}

// The list as it stands while it waits for its key.
void show_and_keep(Bench& b) {
    EXPECT_THROW(show_loaded_files(b.programmer), platform::KeysExhausted);
}

std::string trimmed_row(const Bench& b, int row) {
    std::string text = b.row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

TEST(LoadedFiles, BeforeTheRingWrapsTheFreeSlotsFollow) {
    Bench b;
    b.dir.write("TEST.BIN", std::string(0x800, 'x'));
    b.dir.write("E.BIN", "");
    // These keys are read before those of load_files, all in one dialog: TEST.BIN at 0x100, an
    // empty E.BIN at 0 and a missing file, followed by F1.
    b.keys.type("TEST.BIN\r100\r E.BIN\r0\r MISSING\r0\r ");
    load_files(b, 1);
    show_and_keep(b);
    EXPECT_EQ(trimmed_row(b, 0), "Start   End          File name");
    EXPECT_EQ(trimmed_row(b, 1), "0100---08FF : TEST.BIN");
    // The empty file's end wraps to 0xFFFFFFFF and shows as FFFF.
    EXPECT_EQ(trimmed_row(b, 2), "0000---FFFF : E.BIN");
    EXPECT_EQ(trimmed_row(b, 3), list_line(1));  // the missing file took no slot
    // The seventeen unused slots of rows 4 to 20 show zero addresses.
    for (int row = 4; row <= 20; ++row) EXPECT_EQ(trimmed_row(b, row), "0000---0000 :") << row;
    EXPECT_EQ(trimmed_row(b, 21), "");
    EXPECT_EQ(trimmed_row(b, 22), "    Press any key to continue ....");
}

TEST(LoadedFiles, TheLastTwentyOldestFirst) {
    for (int loads : {20, 21, 40, 45}) {
        SCOPED_TRACE(loads);
        Bench b;
        load_files(b, loads);
        show_and_keep(b);
        // After more than twenty loads, the row for slot 1 holds load number loads - 19: for 45
        // loads, F26.BIN.
        int first = loads > 20 ? loads - 19 : 1;
        for (int row = 1; row <= 20; ++row)
            EXPECT_EQ(trimmed_row(b, row), list_line(first + row - 1));
        EXPECT_EQ(trimmed_row(b, 22), "    Press any key to continue ....");
    }
}

TEST(LoadedFiles, AnyKeyClosesTheWholeScreen) {
    Bench b;
    b.keys.press_extended(platform::scan::kUp);
    show_loaded_files(b.programmer);
    EXPECT_EQ(b.keys.pending(), 0u);
    // An extended key, as one press, closes the list and leaves all 25 rows blank.
    EXPECT_EQ(b.screen.dump(), std::string(25, '\n'));
}
