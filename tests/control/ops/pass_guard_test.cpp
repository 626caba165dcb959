// A programming pass on the simulated head as the program runs it: the head is saved when the
// pass has put the card at rest, and a save that fails is shown at once in the operation's
// window, since the chips kept are not those the outcome reports.

#include "control/ops/pass_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "control/main/pass_keeper.h"
#include "control/ops/programming.h"
#include "control/screen/main_menu.h"
#include "control/screen/operation_keys.h"
#include "platform/idle_services.h"
#include "sim/head/headed_card.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_dir.h"

using namespace control;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<sim::Head> new_head(const fs::path& dir) {
    std::string error;
    auto head = sim::Head::open(dir, 4, error);
    EXPECT_TRUE(head) << error;
    return head;
}

std::string head_text(const fs::path& dir) {
    std::ifstream in(dir / "head.txt");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's own wiring of the head behind the ports and the pass keeper, on virtual time.
struct HeadBench {
    test_support::TempDir temp;
    fs::path head_dir = temp.path() / "eprom4.head";
    platform::Screen screen;
    platform::ScriptedKeyboard keys;
    platform::VirtualBiosClock clock;
    sim::HeadedCard card{clock, 0x2A0, new_head(head_dir)};
    test_support::RecordingCommandInterpreter command_interpreter;
    test_support::RecordingLauncher launcher;
    test_support::RecordingPrinter printer;
    platform::IdleTerminal terminal;
    PassKeeper keeper{&card, terminal};
    platform::Platform platform{screen,   keys,    clock,  card, command_interpreter,
                                launcher, printer, &keeper};
    Programmer p{platform, Model::Four};

    HeadBench() {
        start_up(p);
        p.zone = {0, 0xFF, 0, 0xFF, 0};
    }
    // P with Y: one pass, then the prompt waits for a key the test does not give.
    void program_once() {
        keys.type("Y");
        EXPECT_THROW(program_operation(p), platform::KeysExhausted);
    }
    std::string row_text(int row) const { return screen.text(row, 41, 38); }
};

}  // namespace

TEST(PassGuard, TheHeadIsSavedAtTheEndOfThePassAndAFailedSaveIsShownAtOnce) {
    HeadBench b;
    const std::string blank_head = head_text(b.head_dir);
    // The name the next save gives socket 1's contents is taken by a directory: it fails.
    fs::create_directory(b.head_dir / "socket1-2.bin");
    b.program_once();
    EXPECT_EQ(b.row_text(13).substr(0, 6), "All ok");
    EXPECT_EQ(b.row_text(20), "Simulated head not saved !            ");
    EXPECT_EQ(b.row_text(21), "a directory, not a file               ");
    EXPECT_EQ(b.screen.bell_count(), 1 + 3);
    EXPECT_EQ(head_text(b.head_dir), blank_head);
    EXPECT_FALSE(b.card.save());

    // With room again the next pass is saved as it ends, and nothing is shown.
    fs::remove(b.head_dir / "socket1-2.bin");
    b.program_once();
    EXPECT_EQ(b.row_text(20), std::string(38, ' '));
    EXPECT_EQ(b.row_text(21), std::string(38, ' '));
    const std::string saved = head_text(b.head_dir);
    EXPECT_NE(saved, blank_head);
    EXPECT_EQ(saved.find("interrupted"), std::string::npos);
    EXPECT_FALSE(b.card.head().changed());
}
