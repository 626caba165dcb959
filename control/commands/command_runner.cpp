#include "control/commands/command_runner.h"

#include <algorithm>
#include <string>

#include "control/catalogue/derived_parameters.h"
#include "control/commands/command_report.h"
#include "control/commands/json_writer.h"
#include "control/ops/blank_verify.h"
#include "control/ops/master_socket.h"
#include "control/ops/programming.h"

namespace control {

namespace {

constexpr std::uint8_t kUncovered = 0xFF;  // buffer bytes the file does not cover

std::string hex4(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

bool needs_input_file(Command command) {
    return command == Command::program || command == Command::verify || command == Command::compare;
}

std::string current_device_name(const Settings& s) {
    return device_name(s.prefix, s.type_index[s.prefix]);
}

// The options over what the settings file gave: device, algorithm, sockets, then the zone,
// whose device start must lie within the device. False with `error` set when they make no sense.
bool apply_options(Programmer& p, const CommandLine& line, std::string& error) {
    Settings& s = p.settings;
    if (line.device) {
        s.prefix = line.device->family;
        s.type_index[s.prefix] = line.device->type_row;
    }
    // NMC27C parts program with NSCMOS only, as at start-up.
    if (s.prefix == 2) s.algorithm[2] = ALGO_NSCMOS;
    if (line.algorithm) {
        if (!family_allows(s.prefix, *line.algorithm)) {
            std::string allowed;
            for (std::uint16_t a : family_algorithms(s.prefix))
                allowed += (allowed.empty() ? "" : ", ") + std::string(AlgorithmName(a));
            error = std::string(PrefixName[s.prefix]) + " devices are not programmed with " +
                    std::string(AlgorithmName(*line.algorithm)) + " (only " + allowed + ")";
            return false;
        }
        s.algorithm[s.prefix] = *line.algorithm;
    }
    if (line.working_count) p.sockets.working_count = *line.working_count;
    if (line.master) p.sockets.master = *line.master;
    derive_device_parameters(s, p.zone, p.vpp_select);
    apply_socket_configuration(p.card, s, p.vpp_select);
    if (line.zone) {
        const std::uint32_t size = current_type(s).size;
        if (line.zone->device_start >= size) {
            error = "--zone: the device start " + hex4(line.zone->device_start) +
                    " lies past the last address " + hex4(size - 1) + " of " +
                    current_device_name(s);
            return false;
        }
        p.zone.buffer_start = line.zone->buffer_start;
        p.zone.buffer_end = line.zone->buffer_end;
        p.zone.device_start = line.zone->device_start;
        p.zone.device_end =
            line.zone->device_start + line.zone->buffer_end - line.zone->buffer_start;
    }
    return true;
}

struct SocketLine {
    unsigned socket = 0;  // 1-4
    std::string result;   // "ok", "error", "not blank"
    std::uint32_t address = 0;
    std::optional<SocketResult> blank;  // the blank check before programming
};

std::vector<SocketLine> socket_lines(const CommandLine& line, const CommandReport& report) {
    std::vector<SocketLine> lines;
    const bool blank_only = line.command == Command::blank || report.nothing_blank;
    for (unsigned i = 0; i < report.working; ++i) {
        SocketLine l;
        l.socket = i + 1;
        const SocketResult& r = blank_only ? (*report.blank)[i] : (*report.verify)[i];
        l.result = !r.failed ? "ok" : blank_only ? "not blank" : "error";
        l.address = r.last_address;
        if (line.blank_check && !blank_only) l.blank = (*report.blank)[i];
        lines.push_back(l);
    }
    return lines;
}

int exit_status(const CommandLine& line, const CommandReport& report) {
    if (line.command == Command::read) return kExitOk;
    if (line.command == Command::compare) return report.difference_count ? kExitFailed : kExitOk;
    for (const SocketLine& l : socket_lines(line, report))
        if (l.result != "ok" || (l.blank && l.blank->failed)) return kExitFailed;
    return kExitOk;
}

void print_text(const Programmer& p, const CommandLine& line, const CommandReport& report,
                std::FILE* out) {
    if (line.command == Command::read) {
        std::fprintf(out, "socket %u: read %04X-%04X, checksum %04X\n", p.sockets.master + 1u,
                     report.span.device_start,
                     report.span.device_start + std::max<std::uint32_t>(report.span.count, 1) - 1,
                     report.checksum);
    } else if (line.command == Command::compare) {
        if (report.difference_count == 0)
            std::fprintf(out, "no difference\n");
        else
            std::fprintf(out, "%u difference%s\n", report.difference_count,
                         report.difference_count == 1 ? "" : "s");
    } else {
        for (const SocketLine& l : socket_lines(line, report)) {
            std::fprintf(out, "socket %u: %s", l.socket, l.result.c_str());
            if (l.result != "ok") std::fprintf(out, " at %04X", l.address);
            if (l.blank && l.blank->failed)
                std::fprintf(out, " (was not blank at %04X)", l.blank->last_address);
            std::fputc('\n', out);
        }
    }
    if (report.long_pulse_count != 0)
        std::fprintf(out, "%u long pulse%s (more than a tenth over their length)\n",
                     report.long_pulse_count, report.long_pulse_count == 1 ? "" : "s");
    if (report.span.cut)
        std::fprintf(out, "zone cut at %04X, the device's last address\n", report.span.device_last);
}

void json_common(JsonWriter& json, const Programmer& p, const CommandLine& line) {
    json.key("command").string(command_name(line.command));
    json.key("model").string(program_name(p.model));
    json.key("device").string(current_device_name(p.settings));
    json.key("algorithm").string(AlgorithmName(current_algorithm(p.settings)));
    json.key("sockets_working").number(p.sockets.working_count);
    json.key("master").number(p.sockets.master + 1);
    json.key("zone").begin_object();
    json.key("buffer_start").string(hex4(p.zone.buffer_start));
    json.key("buffer_end").string(hex4(p.zone.buffer_end));
    json.key("device_start").string(hex4(p.zone.device_start));
    json.key("device_end").string(hex4(p.zone.device_end));
    json.key("checksum").string(hex4(p.zone.checksum));
    json.end_object();
    if (!line.file.empty()) json.key("file").string(line.file);
}

void json_socket_result(JsonWriter& json, std::string_view result, std::uint32_t address) {
    json.begin_object();
    json.key("result").string(result);
    json.key("address").string(hex4(address));
    json.end_object();
}

void print_json(const Programmer& p, const CommandLine& line, const CommandReport& report,
                FileFormat format, int status, std::FILE* out) {
    JsonWriter json;
    json.begin_object();
    json_common(json, p, line);
    if (!line.file.empty()) json.key("format").string(format_name(format));
    if (report.span.cut)
        json.key("zone_cut_at").string(hex4(report.span.device_last));
    else
        json.key("zone_cut_at").null();
    if (line.command == Command::read) {
        json.key("socket").number(p.sockets.master + 1);
        json.key("bytes").number(report.span.count);
    } else if (line.command == Command::compare) {
        json.key("socket").number(p.sockets.master + 1);
        json.key("difference_count").number(report.difference_count);
        json.key("differences").begin_array();
        for (const Difference& d : report.differences) {
            json.begin_object();
            json.key("address").string(hex4(d.device_address));
            json.key("buffer_address").string(hex4(d.buffer_position));
            json.key("buffer").string(hex4(d.buffer_byte).substr(2));
            json.key("device").string(hex4(d.device_byte).substr(2));
            json.end_object();
        }
        json.end_array();
    } else {
        if (line.command == Command::program) {
            json.key("blank_check").boolean(line.blank_check);
            json.key("long_pulses").number(report.long_pulse_count);
        }
        json.key("sockets").begin_array();
        for (const SocketLine& l : socket_lines(line, report)) {
            json.begin_object();
            json.key("socket").number(l.socket);
            json.key("result").string(l.result);
            json.key("address").string(hex4(l.address));
            if (l.blank) {
                json.key("blank");
                json_socket_result(json, l.blank->failed ? "not blank" : "ok",
                                   l.blank->last_address);
            }
            json.end_object();
        }
        json.end_array();
    }
    json.key("ok").boolean(status == kExitOk);
    json.key("exit_status").number(status);
    json.end_object();
    std::fprintf(out, "%s\n", json.text().c_str());
}

// A failure before the operation ran: the reason on standard error and, with --json, an object
// that says so on standard output.
int refuse(const Programmer& p, const CommandLine& line, CommandStreams& io, int status,
           const std::string& reason) {
    if (status == kExitUsage)
        usage_error(p.model, reason, io.err);
    else
        std::fprintf(io.err, "%s: %s\n", std::string(program_name(p.model)).c_str(),
                     reason.c_str());
    if (line.json) {
        JsonWriter json;
        json.begin_object();
        json.key("command").string(command_name(line.command));
        json.key("model").string(program_name(p.model));
        json.key("error").string(reason);
        json.key("ok").boolean(false);
        json.key("exit_status").number(status);
        json.end_object();
        std::fprintf(io.out, "%s\n", json.text().c_str());
    }
    return status;
}

}  // namespace

int usage_error(Model model, const std::string& reason, std::FILE* err) {
    const std::string name(program_name(model));
    std::fprintf(
        err, "%s: %s\nUsage: %s [COMMAND [OPTIONS] [FILE]]\n%s%s --help tells the options.\n",
        name.c_str(), reason.c_str(), name.c_str(), command_synopsis(model).c_str(), name.c_str());
    return kExitUsage;
}

int run_command(Programmer& p, const CommandLine& line, CommandStreams& io) {
    std::string error;
    if (!apply_options(p, line, error)) return refuse(p, line, io, kExitUsage, error);

    std::fill(p.buffer.begin(), p.buffer.end(), kUncovered);
    FileFormat format = FileFormat::bin;
    std::unique_ptr<platform::OutputFile> output;
    if (needs_input_file(line.command)) {
        const ImageLoad load = load_image(line.file, line.format, line.offset, p.buffer);
        if (!load.ok) return refuse(p, line, io, kExitUnusable, load.error);
        format = load.format;
    } else if (line.command == Command::read) {
        format = output_format(line.file, line.format);
        output = open_output(line.file, error);
        if (!output) return refuse(p, line, io, kExitUnusable, error);
    }
    compute_zone_checksum(p.zone, p.buffer);

    // Text output lists each difference as it is found; JSON keeps them for its object.
    CommandReport report(io.progress, line.json ? nullptr : io.out);
    switch (line.command) {
        case Command::blank:
            run_blank_check(p, report);
            break;
        case Command::program:
            run_program(p, report, line.blank_check);
            break;
        case Command::verify:
            run_verify(p, report);
            break;
        case Command::read:
            run_read(p, report);
            break;
        case Command::compare:
            run_compare(p, report);
            break;
        case Command::devices:
            break;
    }

    if (line.command == Command::read) {
        const std::span<const std::uint8_t> bytes(p.buffer.data() + report.span.buffer_start,
                                                  report.span.count);
        if (!save_image(*output, format, bytes, report.span.buffer_start + line.offset, error))
            return refuse(p, line, io, kExitUnusable, error);
    }
    const int status = exit_status(line, report);
    if (line.json)
        print_json(p, line, report, format, status, io.out);
    else
        print_text(p, line, report, io.out);
    std::fflush(io.out);
    return status;
}

int list_devices(const CommandLine& line, std::FILE* out) {
    JsonWriter json;
    json.begin_array();
    if (!line.json)
        std::fprintf(out, "%-20s %6s  %-5s  %s\n", "device", "size", "Vpp", "algorithms");
    for (Prefix family = 0; family < kFamilyCount; ++family) {
        const std::span<const DeviceType> types = TypeTable(family);
        for (std::uint16_t row = 0; row < types.size(); ++row) {
            const DeviceType& t = types[row];
            std::string algorithms;
            for (std::uint16_t a : family_algorithms(family))
                algorithms += (algorithms.empty() ? "" : " ") + std::string(AlgorithmName(a));
            const std::string name = device_name(family, row);
            const std::string vpp(VoltageName[t.vpp_select]);
            if (!line.json) {
                std::fprintf(out, "%-20s %3u KB  %-5s  %s\n", name.c_str(), t.size / 1024,
                             vpp.c_str(), algorithms.c_str());
                continue;
            }
            json.begin_object();
            json.key("device").string(name);
            json.key("family").string(PrefixName[family]);
            json.key("type").string(t.name);
            json.key("size").number(t.size);
            json.key("vpp").string(vpp);
            json.key("algorithms").begin_array();
            for (std::uint16_t a : family_algorithms(family)) json.string(AlgorithmName(a));
            json.end_array();
            json.end_object();
        }
    }
    json.end_array();
    if (line.json)
        std::fprintf(out, "{\"command\":\"devices\",\"devices\":%s}\n", json.text().c_str());
    else
        std::fprintf(out, "QUICK programs the 27/27C and 87C devices at 13.0V.\n");
    std::fflush(out);
    return kExitOk;
}

}  // namespace control
