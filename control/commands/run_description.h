#pragma once
// What a command is about to do, gathered in one place and told from there twice: as the line
// that a command's text output begins with, and as fields of its JSON object. A field added
// here is added to both.

#include <optional>
#include <string>
#include <vector>

#include "control/commands/command_line.h"
#include "control/commands/image_file.h"
#include "control/commands/json_writer.h"
#include "control/core/model.h"
#include "control/core/target_zone.h"

namespace control {

struct FileInRun {
    std::string name;
    FileFormat format = FileFormat::bin;
    bool written = false;  // the file a read goes to; otherwise the file the command reads
    // A file read: the buffer addresses its data takes, and the stretches of them outside the
    // zone that --partial leaves out.
    std::optional<AddressRange> data;
    std::vector<AddressRange> left_out;
};

struct RunDescription {
    Command command = Command::blank;
    Model model = Model::Four;
    std::string device;     // "27/27C/x64A"
    std::string algorithm;  // "INTL"
    // The algorithms the device's chips are made for, and whether the chosen one is among them.
    std::vector<std::string> made_for;
    bool algorithm_made_for = true;
    unsigned working = 0;  // the gang: sockets 1 to `working`
    unsigned master = 1;   // the socket a read or a compare takes, from 1
    TargetZone zone;       // its checksum over the buffer as the command filled it
    // The buffer addresses the passes take: the zone, cut at the device's last address.
    AddressRange walked;
    std::optional<FileInRun> file;
    std::string settings_file;       // "eprom4.dat"
    bool settings_defaults = false;  // there was no settings file: the defaults stood
    // Said before the first pass: a chosen algorithm the chips are not made for, a chip that
    // gets pulses outside the gang, a pass an earlier run left cut short.
    std::vector<std::string> warnings;
};

// "27/27C/x64A INTL, sockets 1-4, zone 0000-1FFF@0000, rom.hex (Intel HEX) 0000-1FFF checksum
// 3A7C"
std::string run_line(const RunDescription& run);
// The file's data left out of the zone, one line; "" when nothing is.
std::string left_out_line(const RunDescription& run);
// The same as members of the object being written.
void json_run_fields(JsonWriter& json, const RunDescription& run);

// Addresses as the commands show them: at least four upper-case hexadecimal digits.
std::string hex_address(std::uint64_t address);
// "0000-1FFF"
std::string range_text(const AddressRange& range);

}  // namespace control
