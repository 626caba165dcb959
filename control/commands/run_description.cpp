/*
 * Tells a RunDescription in two ways: as text lines (run_line, left_out_line, hash_line,
 * reads_text, unstable_lines) and as members written through a JsonWriter into an object the
 * caller has opened. hex_address and range_text give both forms the same address text.
 * takes_master and takes_reads decide which parts belong to which command.
 */
#include "control/commands/run_description.h"

#include <algorithm>
#include <cstdio>

namespace control {

namespace {

// Read and compare name one master socket; the other commands name the gang of working sockets.
bool takes_master(Command command) {
    return command == Command::read || command == Command::compare;
}

// Verify reads too, so it reports its read count, though it takes no master.
bool takes_reads(Command command) {
    return takes_master(command) || command == Command::verify;
}

// Example: buffer 0000-1FFF placed at device 0000 gives "0000-1FFF@0000".
std::string zone_text(const TargetZone& zone) {
    return hex_address(zone.buffer_start) + "-" + hex_address(zone.buffer_end) + "@" +
           hex_address(zone.device_start);
}

// Writes a whole object, so the caller must place it as a value: after a key, or as an array
// element.
void json_range(JsonWriter& json, const AddressRange& range) {
    json.begin_object();
    json.key("start").string(hex_address(range.first));
    json.key("end").string(hex_address(range.last));
    json.end_object();
}

}  // namespace

std::string hex_address(std::uint64_t address) {
    char text[24];
    // At least four digits and more when needed: 0x1F gives "001F", 0x12345 gives "12345".
    std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(address));
    return text;
}

std::string range_text(const AddressRange& range) {
    return hex_address(range.first) + "-" + hex_address(range.last);
}

std::string run_line(const RunDescription& run) {
    std::string line = run.device + " " + run.algorithm;
    // Working = 1 gives "socket 1", and 4 gives "sockets 1-4".
    if (takes_master(run.command))
        line += ", master socket " + std::to_string(run.master);
    else if (run.working == 1)
        line += ", socket 1";
    else
        line += ", sockets 1-" + std::to_string(run.working);
    line += ", zone " + zone_text(run.zone);
    if (run.file) {
        const FileInRun& f = *run.file;
        line += ", ";
        if (f.written) line += "into ";
        line += f.name + " (" + std::string(form_name(f.format)) + ")";
        // The data range exists only for a file the command reads; the checksum shown is the
        // zone's, not the file's.
        if (f.data)
            line += " " + range_text(*f.data) + " checksum " + hex_address(run.zone.checksum);
    }
    if (run.settings_defaults) line += ", defaults (no " + run.settings_file + ")";
    return line;
}

std::string left_out_line(const RunDescription& run) {
    if (!run.file || run.file->left_out.empty()) return "";
    std::string ranges;
    for (const AddressRange& range : run.file->left_out)
        ranges += (ranges.empty() ? "" : " and ") + range_text(range);
    return run.file->name + ": data at " + ranges + " left out, outside the zone " +
           range_text(run.walked) + " (--partial)";
}

std::string hash_line(const ImageHashes& image) {
    char text[48];
    std::snprintf(text, sizeof text, "checksum %04X  crc32 %08X  sha1 ", image.checksum,
                  image.crc32);
    // The SHA-1 text is appended after formatting, so its length never counts against the fixed
    // buffer.
    return text + image.sha1;
}

std::string reads_text(const RunDescription& run) {
    const std::string reads = std::to_string(run.reads) + " reads";
    // An absent list and an empty one both count as agreement.
    const std::size_t count = run.unstable ? run.unstable->size() : 0;
    if (count == 0) return reads + " agree";
    return reads + " disagree at " + std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::vector<std::string> unstable_lines(const RunDescription& run) {
    std::vector<std::string> lines;
    if (!run.unstable) return lines;
    const std::vector<UnstableByte>& unstable = *run.unstable;
    // Prints at most kUnstableLines bytes; the rest are only counted below.
    for (std::size_t i = 0; i < unstable.size() && i < kUnstableLines; ++i) {
        const UnstableByte& u = unstable[i];
        // low starts at the read count and high at 0, and both narrow only over the bits set in
        // u.bits. Example: bits 0x05 with ones 2 and 4 of 5 reads give "2 to 4 of 5 reads read 1".
        unsigned low = run.reads, high = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(u.bits >> bit & 1)) continue;
            low = std::min<unsigned>(low, u.ones[bit]);
            high = std::max<unsigned>(high, u.ones[bit]);
        }
        // Bits that read 1 in different counts of reads give the range of the counts.
        std::string ones = std::to_string(low);
        if (high != low) ones += " to " + std::to_string(high);
        char text[96];
        std::snprintf(text, sizeof text, "%04X: bits 0x%02X unstable (%s of %u reads read 1)",
                      u.device_address, u.bits, ones.c_str(), run.reads);
        std::string line = text;
        if (run.command == Command::verify)
            line = "socket " + std::to_string(u.socket + 1) + ": " + line;
        lines.push_back(line);
    }
    // Example: 25 unstable bytes give 20 lines and then "5 more unstable bytes".
    if (unstable.size() > kUnstableLines)
        lines.push_back(std::to_string(unstable.size() - kUnstableLines) +
                        " more unstable bytes (--json lists every one)");
    return lines;
}

void json_reads_fields(JsonWriter& json, const RunDescription& run) {
    // Unlike the text lines, the JSON lists every unstable byte with no cap.
    const std::size_t count = run.unstable ? run.unstable->size() : 0;
    json.key("reads_agree").boolean(count == 0);
    json.key("unstable_count").number(static_cast<std::int64_t>(count));
    json.key("unstable").begin_array();
    for (std::size_t i = 0; i < count; ++i) {
        const UnstableByte& u = (*run.unstable)[i];
        char bits[8];
        std::snprintf(bits, sizeof bits, "%02X", u.bits);
        json.begin_object();
        json.key("socket").number(u.socket + 1);
        json.key("address").string(hex_address(u.device_address));
        json.key("bits").string(bits);
        json.key("ones").begin_array();
        // Writes every entry of u.ones in order, including those for bits that agreed.
        for (std::uint8_t ones : u.ones) json.number(ones);
        json.end_array();
        json.end_object();
    }
    json.end_array();
}

void json_run_fields(JsonWriter& json, const RunDescription& run) {
    json.key("command").string(command_name(run.command));
    json.key("model").string(program_name(run.model));
    json.key("device").string(run.device);
    json.key("algorithm").string(run.algorithm);
    json.key("made_for").begin_array();
    for (const std::string& algorithm : run.made_for) json.string(algorithm);
    json.end_array();
    json.key("algorithm_made_for").boolean(run.algorithm_made_for);
    json.key("sockets_working").number(run.working);
    json.key("master").number(run.master);
    json.key("zone").begin_object();
    json.key("buffer_start").string(hex_address(run.zone.buffer_start));
    json.key("buffer_end").string(hex_address(run.zone.buffer_end));
    json.key("device_start").string(hex_address(run.zone.device_start));
    json.key("device_end").string(hex_address(run.zone.device_end));
    json.key("checksum").string(hex_address(run.zone.checksum));
    json.end_object();
    if (run.file) {
        const FileInRun& f = *run.file;
        json.key("file").string(f.name);
        // JSON carries the short code ("ihex") from format_name; the text line uses form_name
        // ("Intel HEX").
        json.key("format").string(format_name(f.format));
        // The key is written first; the value that follows is either the range object or null.
        json.key("data");
        if (f.data)
            json_range(json, *f.data);
        else
            json.null();
        json.key("left_out").begin_array();
        for (const AddressRange& range : f.left_out) json_range(json, range);
        json.end_array();
    }
    // Both crc32 and sha1 are present in every object, as null when no image is known yet.
    json.key("crc32");
    if (run.image) {
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08X", run.image->crc32);
        json.string(crc);
        json.key("sha1").string(run.image->sha1);
    } else {
        json.null();
        json.key("sha1").null();
    }
    // The reads count appears only for read, verify and compare.
    if (takes_reads(run.command)) json.key("reads").number(run.reads);
    json.key("settings_file").string(run.settings_file);
    json.key("settings_defaults").boolean(run.settings_defaults);
    json.key("warnings").begin_array();
    for (const std::string& warning : run.warnings) json.string(warning);
    json.end_array();
}

}  // namespace control
