/*
 * Exercises the main screen through a Bench whose scripted keyboard, screen text and scratch
 * directory stand in for the operator and disk. full_redraw draws the banner, menu and status
 * panels for a model, read_menu_choice reads one answer at the bottom prompt, and dispatch_key
 * runs one menu key and says whether the screen is redrawn, the prompt comes back or the program
 * quits. start_up reads the settings file and sets up the card, and quit writes that file back.
 * Queued keys are used up by whatever screens the calls open, so their order must match the order
 * of the calls.
 */
#include "control/screen/main_menu.h"

#include <gtest/gtest.h>

#include "tests/support/bench.h"

using namespace control;
using test_support::Bench;

// Model Four fills rows 18 and 19 with the socket-count and master-socket entries; Model One
// leaves both rows blank and lists [A] on row 15 and [S] on row 20 instead.
TEST(MainScreen, BannerAndMenuOfEachModel) {
    Bench four(Model::Four);
    full_redraw(four.programmer);
    EXPECT_EQ(four.text(0, 0, 31), "TARVELIN EPROM Programmer V7.1 ");
    EXPECT_EQ(four.text(1, 0, 16), "MODEL: TP-404GS ");
    EXPECT_EQ(four.text(2, 0, 39), "--------  Main Function Menu  ---------");
    EXPECT_EQ(four.text(11, 0, 33), "[R]: Read        - master socket ");
    EXPECT_EQ(four.text(18, 0, 33), "[W]: Quantity of working sockets ");
    EXPECT_EQ(four.text(19, 0, 26), "[G]: Assign master socket ");
    EXPECT_EQ(four.text(22, 0, 10), "[Q]: Quit ");
    EXPECT_EQ(four.text(23, 0, 39), "-------------------------------------- ");
    // The status and zone panels share the top right.
    EXPECT_EQ(four.text(1, 41, 15), "* MFR.: 27/27C ");
    EXPECT_EQ(four.text(1, 60, 12), "* Q'TY  : 4 ");
    EXPECT_EQ(four.text(5, 44, 33), " TARGET ZONE -- VS -- EPROM ADR. ");

    Bench one(Model::One);
    full_redraw(one.programmer);
    EXPECT_EQ(one.text(1, 0, 16), "MODEL: TP-101GS ");
    EXPECT_EQ(one.text(11, 0, 40), "[R]: Read" + std::string(31, ' '));
    EXPECT_EQ(one.text(15, 0, 17), "[A]: [B] and [P] ");
    EXPECT_EQ(one.row(18), std::string(80, ' '));
    EXPECT_EQ(one.row(19), std::string(80, ' '));
    EXPECT_EQ(one.text(20, 0, 30), "[S]: Assign Programming algo. ");
    EXPECT_EQ(one.text(1, 60, 12), "* Q'TY  : 1 ");
    EXPECT_EQ(one.text(2, 60, 15), "* MASTER: NO.1 ");
}

TEST(MainPrompt, EchoesAndTurnsToUpperCase) {
    Bench b;
    b.keys.press('p');
    b.keys.press_extended(platform::scan::kF1);  // swallowed whole
    b.keys.press(platform::key::kEnter);
    // Over the two calls the extended F1 key gives no echo and no return value; the lower-case p
    // comes back as 'P', and the Enter pressed last is what the second call returns, after the
    // echo has been cleared from row 24.
    EXPECT_EQ(read_menu_choice(b.programmer), 'P');
    EXPECT_EQ(b.text(24, 0, 26), "Select which function ? p ");
    EXPECT_EQ(read_menu_choice(b.programmer), platform::key::kEnter);
    EXPECT_EQ(b.row(24), "Select which function ? " + std::string(56, ' '));
}

TEST(MainKeys, RedrawRulesOfTheKeyTable) {
    Bench b;
    // Queued in the order the loop below uses them: key 7 reads no key of its own, so the Enter
    // pressed here goes to C; pending() being 0 afterwards shows no key was left for, or taken
    // from, another dispatch.
    b.keys.press(27);        // leaves the directory listing of key 1
    b.keys.type("Q\r");      // leaves the editor that key 4 opens
    b.keys.press(' ');       // closes the loaded-file list of key 6
    b.keys.press(13);        // C closes at its prompt
    b.keys.type("\x1b\r");  // D: escape ends the dump, a key leaves it
    b.keys.press(27);        // leaves the testing screen that X opens
    for (int key : {'1', '4', '6', '7', 'C', 'D', 'X'})
        EXPECT_EQ(dispatch_key(b.programmer, key), AfterKey::FullRedraw) << char(key);
    EXPECT_EQ(b.keys.pending(), 0u);
    // Run with the keyboard already empty, these keys, including CR, LF and Escape, return
    // straight to the prompt without redrawing.
    for (int key : {int{'8'}, int{'9'}, int{'E'}, int{'F'}, int{'H'}, int{'L'}, int{'N'}, int{'O'}, int{'U'}, int{'Y'}, 13, 10, 27})
        EXPECT_EQ(dispatch_key(b.programmer, key), AfterKey::Prompt) << key;
    EXPECT_EQ(dispatch_key(b.programmer, 'Q'), AfterKey::Quit);
}

// After the menu keys, Escape and q end the loop, quit writes four lines: port base in hex,
// family, type row, then algorithm, in the layout that MainStartUp reads back.
TEST(MainLoop, QuitWritesTheSettingsOfEachModel) {
    for (Model model : {Model::Four, Model::One}) {
        Bench b(model);
        start_up(b.programmer);
        b.keys.type("7e");
        b.keys.press(27);
        b.keys.type("q");
        run_menu_loop(b.programmer);
        EXPECT_EQ(b.keys.pending(), 0u);
        ASSERT_TRUE(quit(b.programmer));
        std::string name(settings_file_name(model));
        EXPECT_EQ(b.dir.read(name), "2A0\n0\n6\n1\n");
    }
}

// The latch port is the base plus 4, so base 0x300 gives 0x304; the first port access going there
// shows the card was put at rest at the new base.
TEST(MainStartUp, SettingsFileChoosesPortsAndFamily) {
    Bench b;
    b.dir.write("eprom4.dat", "300\n2\n7\n0\n");
    start_up(b.programmer);
    EXPECT_EQ(b.programmer.card.ports.port_a, 0x300);
    EXPECT_EQ(b.programmer.card.ports.latch_port, 0x304);
    EXPECT_EQ(b.programmer.settings.prefix, 2);
    EXPECT_EQ(b.programmer.settings.type_index[2], 7);
    EXPECT_EQ(b.programmer.settings.algorithm[2], ALGO_NSCMOS);
    // The card was put at rest at the new base.
    ASSERT_FALSE(b.ports.accesses.empty());
    EXPECT_EQ(b.ports.accesses.front().port, 0x304);
}

// A directory under the settings file's name makes the write fail, and quit answers false instead
// of throwing.
TEST(MainQuit, UnwritableSettingsFileIsReported) {
    Bench b(Model::One);
    std::filesystem::create_directory("eprom1.dat");  // a directory of that name cannot be written
    EXPECT_FALSE(quit(b.programmer));
}
