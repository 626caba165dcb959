#pragma once
// The bench for the command-line commands: the programmer as a command starts it (settings
// file, derived parameters, card at rest) on the simulated card with chips from the rack, and
// each command run with its standard output and error caught.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/bench.h"
#include "tests/support/chips.h"

namespace commands_test {

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

struct CommandBench : test_support::Bench {
    explicit CommandBench(control::Model model = control::Model::Four) : Bench(model) {}

    // The arguments after the program's name, as the program takes them: a fresh start, the
    // command line read, the settings file looked at, the command run.
    CommandRun run(const std::vector<std::string_view>& args);

    // What the program around the command would know: passes cut short in earlier runs, and
    // what keeping the head after the pass says ("" when it was kept).
    std::vector<std::string> interrupted_passes;
    std::function<std::string()> put_away;

    // The chip's bytes from `address` on.
    std::vector<std::uint8_t> chip_bytes(int socket, std::uint32_t address,
                                         std::uint32_t count) const;

    test_support::ChipRack rack{card};
};

// A command's text output with each line folded to fit 80 columns joined again.
std::string unfolded(std::string text);

// Reproducible bytes that differ from FF and from one another's neighbours.
std::vector<std::uint8_t> pattern(std::size_t count, unsigned seed);
std::string as_text(const std::vector<std::uint8_t>& bytes);

}  // namespace commands_test
