#pragma once
// The command-line commands of the control program (eprom4 program FILE ...): what the command
// line asks for, and the usage text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "control/catalogue/device_lookup.h"
#include "control/commands/image_file.h"
#include "control/core/model.h"

namespace control {

enum class Command { blank, program, verify, read, compare, devices };

// BUFFER_START-BUFFER_END@DEVICE_START, as the zone dialog takes it.
struct ZoneOption {
    std::uint32_t buffer_start = 0;
    std::uint32_t buffer_end = 0;
    std::uint32_t device_start = 0;
};

// What the options ask for; an option not given keeps what the settings file holds.
struct CommandLine {
    Command command = Command::devices;
    std::optional<DeviceChoice> device;
    std::optional<std::uint16_t> algorithm;
    std::optional<std::uint16_t> working_count;
    std::optional<std::uint16_t> master;  // 0-based
    std::optional<ZoneOption> zone;
    bool blank_check = false;
    // The file's data may reach outside the zone: only the zone's part is meant.
    bool partial = false;
    FileFormat format = FileFormat::automatic;
    std::uint32_t offset = 0;
    bool json = false;
    // read, verify, compare: the zone read this many times (1-99), every byte compared
    // read against read.
    unsigned repeat = 1;
    std::string log;  // --log FILE: the run log; "" leaves it to EPROM_LOG
    std::string file;
};

// True when `word` names a command: the program runs it instead of the full screen.
bool is_command(std::string_view word);
std::optional<Command> command_named(std::string_view word);

struct ParsedCommandLine {
    std::optional<CommandLine> line;  // absent: `error` says why in one line
    std::string error;
};
// The arguments after the program's name, the first of them a command.
ParsedCommandLine parse_command_line(Model model, std::span<const std::string_view> args);

// The commands and their options, for --help.
std::string command_usage(Model model);
// The commands alone, after a command line that makes no sense.
std::string command_synopsis(Model model);

std::string_view command_name(Command command);

}  // namespace control
