#pragma once
// Runs one command-line command on a started-up programmer through the same operations as the
// keys, and reports its results as lines or as one JSON object.

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/commands/command_line.h"
#include "control/commands/end_claim.h"
#include "control/commands/progress_bar.h"
#include "control/core/programmer.h"

namespace control {

// Exit statuses of the commands.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;    // a socket failed, was not blank or differs
constexpr int kExitUsage = 2;     // a command line that makes no sense
constexpr int kExitUnusable = 3;  // the card, the head or a file could not be used

struct CommandStreams {
    std::FILE* out;         // results
    std::FILE* err;         // reasons of a failure, with the usage after a bad command line
    ProgressBar* progress;  // nullptr where standard error is no terminal
    // Shared with the signal's side, where a signal can end the command; none on a bench.
    EndClaim* end = nullptr;
};

// What the program around a command knows that the programmer does not.
struct CommandSurroundings {
    bool settings_defaults = false;  // there was no settings file: the defaults stand
    // Passes that earlier runs left cut short ("program pass on sockets 1-4 interrupted at
    // 01A3"), as the simulated head keeps them until a programming pass completes.
    std::vector<std::string> interrupted_passes;
    // Run after the last pass: puts the card at rest and keeps the simulated head. Returns ""
    // or why the head could not be kept.
    std::function<std::string()> put_away;
};

// The settings file as a command finds it, before anything else: one planted as a symbolic
// link, a FIFO or a device is refused as the full screen refuses it (the status returned, the
// reason told as refuse_command tells it); with none at all the defaults stand, which the
// command then says. nullopt: go on.
std::optional<int> check_settings_file(Model model, const CommandLine& line, CommandStreams& io,
                                       CommandSurroundings& around);

// A command other than `devices`, on a programmer after start_up (the settings file read, the
// card at rest). Applies the options, loads FILE, checks that its data lies in the zone, tells
// what it will do, runs the operation, puts the card away and writes the results. Returns the
// exit status.
int run_command(Programmer& p, const CommandLine& line, CommandStreams& io,
                const CommandSurroundings& around = {});

// The `devices` command: the catalogue. Needs no card.
int list_devices(const CommandLine& line, std::FILE* out);

// A command line that makes no sense: the reason and the usage on `err`.
int usage_error(Model model, const std::string& reason, std::FILE* err);
// The same for the arguments after the program's name; when --json is among the options, the
// object that says so on `out` as well.
int command_line_error(Model model, std::span<const std::string_view> args,
                       const std::string& reason, std::FILE* out, std::FILE* err);

// A command that could not start (the settings file, the card or the head): the reason on
// `err`, and with --json the object that says so on `out`. Returns `status`.
int refuse_command(Model model, const CommandLine& line, int status, const std::string& reason,
                   CommandStreams& io);

// The JSON object of a command that a signal ended.
std::string interrupted_json(Model model, const CommandLine& line, int signal_number,
                             bool card_at_rest);

}  // namespace control
