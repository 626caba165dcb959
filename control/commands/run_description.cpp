#include "control/commands/run_description.h"

#include <cstdio>

namespace control {

namespace {

bool takes_master(Command command) {
    return command == Command::read || command == Command::compare;
}

std::string zone_text(const TargetZone& zone) {
    return hex_address(zone.buffer_start) + "-" + hex_address(zone.buffer_end) + "@" +
           hex_address(zone.device_start);
}

void json_range(JsonWriter& json, const AddressRange& range) {
    json.begin_object();
    json.key("start").string(hex_address(range.first));
    json.key("end").string(hex_address(range.last));
    json.end_object();
}

}  // namespace

std::string hex_address(std::uint64_t address) {
    char text[24];
    std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(address));
    return text;
}

std::string range_text(const AddressRange& range) {
    return hex_address(range.first) + "-" + hex_address(range.last);
}

std::string run_line(const RunDescription& run) {
    std::string line = run.device + " " + run.algorithm;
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
        json.key("format").string(format_name(f.format));
        json.key("data");
        if (f.data)
            json_range(json, *f.data);
        else
            json.null();
        json.key("left_out").begin_array();
        for (const AddressRange& range : f.left_out) json_range(json, range);
        json.end_array();
    }
    json.key("settings_file").string(run.settings_file);
    json.key("settings_defaults").boolean(run.settings_defaults);
    json.key("warnings").begin_array();
    for (const std::string& warning : run.warnings) json.string(warning);
    json.end_array();
}

}  // namespace control
