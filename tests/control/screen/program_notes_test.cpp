// The notes the programming screens (keys P and A) show before "Ready to program (Y/<CR>)?":
// an algorithm the chips are not made for, and a chip outside the working sockets, which gets
// the pulses too.

#include <gtest/gtest.h>

#include "control/catalogue/derived_parameters.h"
#include "control/screen/main_menu.h"
#include "control/screen/operation_keys.h"
#include "tests/support/bench.h"
#include "tests/support/chips.h"

using namespace control;

namespace {

constexpr int kOutsideRow = 18;
constexpr int kAlgorithmRow = 22;
const std::string kBlank38(38, ' ');

struct NotesBench : test_support::Bench {
    explicit NotesBench(Model model = Model::Four) : Bench(model) { start_up(programmer); }
    void choose(std::uint16_t row, std::uint16_t algorithm, std::uint16_t working) {
        programmer.settings.type_index[0] = row;
        programmer.settings.algorithm[0] = algorithm;
        programmer.sockets.working_count = working;
        derive_device_parameters(programmer.settings, programmer.zone, programmer.vpp_select);
    }
    // The screen as the operator finds it at the prompt: the operation waits for a key.
    void to_prompt(void (*operation)(Programmer&)) {
        EXPECT_THROW(operation(programmer), platform::KeysExhausted);
        EXPECT_EQ(text(11, 41, 26), "Ready to program (Y/<CR>)?");
    }
    std::string window_row(int row) const { return text(row, 41, 38); }
    test_support::ChipRack rack{card};
};

std::string padded(std::string text) {
    text.resize(38, ' ');
    return text;
}

}  // namespace

TEST(ProgramNotes, BeforeTheProgramPrompt) {
    struct Case {
        const char* name;
        std::uint16_t row;
        std::uint16_t algorithm;
        std::uint16_t working;
        std::vector<int> plugged;  // sockets from 0
        std::string algorithm_note;
        std::string outside_1, outside_2;
    };
    const Case cases[] = {
        {"made for, every chip in a working socket", 6, ALGO_INTL, 4, {0, 1, 2, 3}, "", "", ""},
        {"INTL on x32A", 3, ALGO_INTL, 4, {0, 1, 2, 3}, "x32A is made for NORMAL", "", ""},
        {"INTR, which the menu takes",
         6,
         ALGO_INTR,
         4,
         {0, 1, 2, 3},
         "x64A is made for NORMAL/INTL/QUICK",
         "",
         ""},
        {"QUICK on x512HV", 0xC, ALGO_QUICK, 4, {}, "x512HV is made for NORMAL/INTL", "", ""},
        {"a chip in socket 4 of three working",
         6,
         ALGO_INTL,
         3,
         {0, 1, 2, 3},
         "",
         "#4 holds a chip outside the working",
         "sockets: it gets the pulses too"},
        {"chips in sockets 2 and 4 of one working",
         6,
         ALGO_INTL,
         1,
         {0, 1, 3},
         "",
         "#2 #4 hold chips outside the working",
         "sockets: they get the pulses too"},
        {"outside sockets empty", 6, ALGO_INTL, 2, {0, 1}, "", "", ""},
    };
    for (const Case& k : cases) {
        for (auto operation : {program_operation, blank_program_operation}) {
            SCOPED_TRACE(k.name);
            NotesBench b;
            for (int s : k.plugged) b.rack.plug(s, "2764A");
            b.choose(k.row, k.algorithm, k.working);
            b.to_prompt(operation);
            EXPECT_EQ(b.window_row(kAlgorithmRow), padded(k.algorithm_note));
            EXPECT_EQ(b.window_row(kOutsideRow), padded(k.outside_1));
            EXPECT_EQ(b.window_row(kOutsideRow + 1), padded(k.outside_2));
        }
    }
}

// A run clears the window's rows below the prompt; the notes come back before the next prompt,
// and leave the result lines of the run alone.
TEST(ProgramNotes, BackAfterARunBesideItsResults) {
    NotesBench b;
    for (int s = 0; s < 4; ++s) b.rack.plug(s, "2732A");
    b.choose(3, ALGO_INTL, 3);  // x32A: NORMAL only
    b.programmer.zone = {0, 0xF, 0, 0xF, 0};
    b.keys.type("y");
    b.to_prompt(program_operation);
    EXPECT_EQ(b.text(13, 41, 10), "Some error");  // the chips do not take INTL
    EXPECT_EQ(b.text(17, 65, 13), "#3 Error 0000");
    EXPECT_EQ(b.window_row(kOutsideRow), padded("#4 holds a chip outside the working"));
    EXPECT_EQ(b.window_row(kAlgorithmRow), padded("x32A is made for NORMAL"));
}

// Where the card cannot tell which sockets hold chips (a real card), nothing is said of them.
TEST(ProgramNotes, NoneWhereTheCardCannotTell) {
    NotesBench b;
    b.rack.plug(3, "2764A");
    b.platform.sockets = nullptr;
    b.choose(6, ALGO_INTL, 1);
    b.to_prompt(program_operation);
    EXPECT_EQ(b.window_row(kOutsideRow), kBlank38);
}
