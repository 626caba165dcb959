/*
 * Checks what the main menu's device-operation keys do through dispatch_key. Each key must show
 * its own prompt, close its window when the prompt is answered with a carriage return and return
 * the expected AfterKey, and D must open the full-screen display.
 */
#include <gtest/gtest.h>

#include "control/screen/main_menu.h"
#include "tests/control/ops/ops_bench.h"

using namespace control;
using ops_test::OpsBench;

TEST(MainKeys, DeviceOperationKeysOpenTheirScreens) {
    struct Case {
        int key;
        std::string prompt;
        AfterKey after;
    };
    const Case cases[] = {
        {'A', "Ready to program (Y/<CR>)?", AfterKey::Prompt},
        {'B', "Ready to check (Y/<CR>)?", AfterKey::Prompt},
        {'C', "Ready to compare (Y/<CR>)?", AfterKey::FullRedraw},
        {'P', "Ready to program (Y/<CR>)?", AfterKey::Prompt},
        {'R', "Ready to read (Y/<CR>)?", AfterKey::Prompt},
        {'V', "Ready to verify (Y/<CR>)?", AfterKey::Prompt},
    };
    for (const Case& k : cases) {
        OpsBench b;
        // Every distinct text at the prompt's place is recorded while the key runs, so a prompt
        // later erased still shows in seen.
        b.watch(11, 41, static_cast<int>(k.prompt.size()));
        // A carriage return answers the prompt, so dispatch_key returns instead of waiting for a
        // key.
        b.keys.press('\r');
        EXPECT_EQ(dispatch_key(b.p(), k.key), k.after) << char(k.key);
        EXPECT_NE(std::find(b.seen.begin(), b.seen.end(), k.prompt), b.seen.end()) << char(k.key);
        EXPECT_EQ(b.text(11, 41, 38), std::string(38, ' ')) << "window left open";
    }
    OpsBench b;
    b.keys.press('\x1b');  // ends the dump after its first line
    // This key answers the display's closing "Press any key" prompt.
    b.keys.press('x');
    EXPECT_EQ(dispatch_key(b.p(), 'D'), AfterKey::FullRedraw);
    EXPECT_EQ(b.text(0, 0, 33), "Displaying the contents of MASTER");
}
