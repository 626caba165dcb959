#pragma once
// What a command is about to do, gathered in one place and told from there twice: as the line
// that a command's text output begins with, and as fields of its JSON object. A field added
// here is added to both.

#include <optional>
#include <string>
#include <vector>

#include "control/commands/command_line.h"
#include "control/commands/image_file.h"
#include "platform/json_writer.h"
#include "control/core/model.h"
#include "control/core/target_zone.h"
#include "control/ops/image_hashes.h"
#include "control/ops/operation_report.h"

namespace control {

using platform::JsonWriter;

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
    // The zone's data as the passes take it: the file's for program, verify and compare, known
    // before the first pass; the chip's for read, known after it.
    std::optional<ImageHashes> image;
    unsigned reads = 1;  // read, verify, compare: the zone read this many times
    // After the reads of read, verify and compare with reads > 1: every byte whose reads
    // disagreed.
    std::optional<std::vector<UnstableByte>> unstable;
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

// "checksum 3A7C  crc32 8F2A11C0  sha1 5e2b96c19c4f5c63a5afa2de504d29fe64a4c908"
std::string hash_line(const ImageHashes& image);
// After reads that disagreed: a line for each of the first `kUnstableLines` bytes
// ("socket 2: 1A3F: bits 0x04 unstable (3 of 5 reads read 1)", the socket named where the
// gang takes part), then how many more there are.
constexpr std::size_t kUnstableLines = 20;
std::vector<std::string> unstable_lines(const RunDescription& run);
// "5 reads agree", "5 reads disagree at 3 bytes"
std::string reads_text(const RunDescription& run);
// The reads' results as members: reads_agree, unstable_count and unstable (every byte).
void json_reads_fields(JsonWriter& json, const RunDescription& run);

// Addresses as the commands show them: at least four upper-case hexadecimal digits.
std::string hex_address(std::uint64_t address);
// "0000-1FFF"
std::string range_text(const AddressRange& range);

}  // namespace control
