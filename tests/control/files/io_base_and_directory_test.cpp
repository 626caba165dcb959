/*
 * Checks the I/O-base window, which only shows the base read from the settings file at start-up,
 * and the directory command, which passes each typed answer with "DIR " before it to the command
 * interpreter until escape. The cases fix the screen text, the handling of extended keys, a
 * missing interpreter and the 63-character limit on an answer.
 */
#include <gtest/gtest.h>

#include "control/files/directory.h"
#include "control/files/io_base_screen.h"
#include "control/screen/main_menu.h"
#include "tests/support/bench.h"

using namespace control;
using test_support::Bench;

TEST(IoBaseScreen, ShowsTheBaseFromTheSettingsAndChangesNothing) {
    struct Case {
        const char* settings_file;  // nullptr: none
        std::uint16_t io_base;
        const char* shown;
    };
    const Case cases[] = {
        {nullptr, 0x2A0, "2A0"}, {"300\n0\n6\n1\n", 0x300, "300"}, {"2c\n", 0x2C, "2C"}};
    for (const Case& c : cases) {
        Bench b;
        if (c.settings_file) b.dir.write("eprom4.dat", c.settings_file);
        start_up(b.programmer);
        // Port accesses made by start_up are cleared, so the final check covers only the window
        // itself.
        b.ports.accesses.clear();
        // With no key given, show_io_base waits and the bench throws, leaving the window on the
        // screen to be read.
        EXPECT_THROW(show_io_base(b.programmer), platform::KeysExhausted);
        EXPECT_EQ(b.text(10, 40, 39), "\xDA\xC4\xC4\xC4\xC4 CHANGE I/O BASE ADR OF HARDWARE \xC4");
        // The value is padded with spaces to four characters.
        EXPECT_EQ(b.text(11, 41, 26), "Current I/O base-adr: " + std::string(c.shown) +
                                          std::string(4 - std::string(c.shown).size(), ' '));
        EXPECT_EQ(b.text(12, 41, 17), "Card is existed. ");
        EXPECT_EQ(b.text(15, 41, 37), "You may not change the I/O base-adr. ");
        EXPECT_EQ(b.text(16, 41, 30), " Press any key to continue... ");

        // An arrow key closes it and leaves nothing behind for the main menu.
        b.keys.press_extended(platform::scan::kLeft);
        show_io_base(b.programmer);
        // No key is left over, so both parts of the extended key were taken.
        EXPECT_EQ(b.keys.pending(), 0u);
        for (int row = 10; row <= 23; ++row) EXPECT_EQ(b.text(row, 40, 40), std::string(40, ' '));
        EXPECT_EQ(b.programmer.settings.io_base, c.io_base);
        EXPECT_TRUE(b.ports.accesses.empty());
    }
}

TEST(DirectoryCommand, RunsEachAnswerBehindDirUntilEscape) {
    Bench b;
    // Two answers with an empty one between: the empty answer still runs as "DIR ".
    b.keys.type("A:/W\r\r*.bin /p\r");
    b.keys.press(platform::key::kEscape);
    directory_command(b.programmer);
    EXPECT_EQ(b.keys.pending(), 0u);
    EXPECT_EQ(b.command_interpreter.commands,
              (std::vector<std::string>{"DIR A:/W", "DIR ", "DIR *.bin /p"}));
    // Each answer is echoed after a "-DIR" prompt and followed by an empty line; the last prompt
    // is where escape was read.
    EXPECT_EQ(b.screen.dump(),
              "This function will invoke COMMAND.COM in DOS boot drive\n"
              "\n"
              "DIR command format :\n"
              "                     [d:][path][filename][.ext][/P][/W]\n"
              "or press <ESC> to return to main menu\n" +
                  std::string(61, '-') +
                  "\n"
                  "-DIR A:/W\n"
                  "\n"
                  "-DIR\n"
                  "\n"
                  "-DIR *.bin /p\n"
                  "\n"
                  "-DIR\n" +
                  std::string(12, '\n'));
}

TEST(DirectoryCommand, InterpreterThatCannotStart) {
    Bench b;
    // The interpreter reports that it cannot start.
    b.command_interpreter.available = false;
    b.keys.type("\r");
    b.keys.press(platform::key::kEscape);
    directory_command(b.programmer);
    EXPECT_EQ(b.row(6), "-DIR" + std::string(76, ' '));
    // The message follows the echoed prompt, a blank row comes next, and a new prompt appears on
    // row 9.
    EXPECT_EQ(b.text(7, 0, 47), "COMMAND.COM can not be found in DOS boot drive ");
    EXPECT_EQ(b.row(8), std::string(80, ' '));
    EXPECT_EQ(b.text(9, 0, 5), "-DIR ");
}

TEST(DirectoryCommand, AnswerOfAtMost63Characters) {
    Bench b;
    b.keys.type(std::string(70, 'a') + "\r");
    b.keys.press(platform::key::kEscape);
    directory_command(b.programmer);
    EXPECT_EQ(b.command_interpreter.commands,
              (std::vector<std::string>{"DIR " + std::string(63, 'a')}));
    // Seven bells, one for each of the 70 - 63 characters refused.
    EXPECT_EQ(b.bells(), 7);
}
