#pragma once
// Runs one command-line command on a started-up programmer through the same operations as the
// keys, and reports its results as lines or as one JSON object.

#include <cstdio>

#include "control/commands/command_line.h"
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
};

// A command other than `devices`, on a programmer after start_up (the settings file read, the
// card at rest). Applies the options, loads FILE, runs the operation. Returns the exit status.
int run_command(Programmer& p, const CommandLine& line, CommandStreams& io);

// The `devices` command: the catalogue. Needs no card.
int list_devices(const CommandLine& line, std::FILE* out);

// A command line that makes no sense: the reason and the usage on `err`.
int usage_error(Model model, const std::string& reason, std::FILE* err);

}  // namespace control
