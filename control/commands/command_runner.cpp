/*
 * Carries one command-line command from its options to its exit status. run_command lays the
 * options over the settings, fills the buffer, loads the input file or opens the output file,
 * describes the run and checks that the file's data fits the zone. It then runs the operation
 * through a LoggedPass, puts the card away, and writes the results as text or as one JSON object.
 * Failures before the operation go through refuse or refuse_command: each claims the EndClaim
 * first, tells the reason on err, and with --json writes an object on out before marking the
 * result written. The CommandReport filled by the pass feeds socket_lines, which both exit_status
 * and the printers use, so that the printed verdicts and the status agree.
 */
#include "control/commands/command_runner.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "control/catalogue/derived_parameters.h"
#include "control/commands/command_report.h"
#include "control/commands/folded_line.h"
#include "control/commands/run_description.h"
#include "control/core/settings_file.h"
#include "control/ops/blank_verify.h"
#include "control/ops/master_socket.h"
#include "control/ops/pass_log.h"
#include "control/ops/programming.h"
#include "platform/files/file_open.h"
#include "platform/json_writer.h"

namespace control {

namespace {

// run_command writes this into the whole buffer before each load, so addresses the file leaves out
// hold a known value when compute_zone_checksum and hash_image take them in.
constexpr std::uint8_t kUncovered = 0xFF;  // buffer bytes the file does not cover

// Why a command failed, on standard error as "eprom4: REASON", folded to fit a terminal.
void print_reason(Model model, const std::string& reason, std::FILE* err) {
    const std::string line = std::string(program_name(model)) + ": " + reason;
    std::fprintf(err, "%s\n", folded_line(line).c_str());
}

// Gives at least four uppercase hex digits, zero-padded, and more for larger values: 0x1A3 gives
// "01A3" and 0x12345 gives "12345". Sixteen chars hold any 32-bit value.
std::string hex4(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// Only these three commands read FILE; read writes it, and blank and devices take none.
bool needs_input_file(Command command) {
    return command == Command::program || command == Command::verify || command == Command::compare;
}

// type_index keeps one chosen row per family, so the row is looked up under the current prefix.
std::string current_device_name(const Settings& s) {
    return device_name(s.prefix, s.type_index[s.prefix]);
}

// The options over what the settings file gave: device, algorithm, sockets, then the zone,
// whose device start must lie within the device. False with `error` set when they make no sense.
bool apply_options(Programmer& p, const CommandLine& line, std::string& error) {
    Settings& s = p.settings;
    // A --device sets the family and stores its type row under that new family's slot, so the
    // other families keep their own rows.
    if (line.device) {
        s.prefix = line.device->family;
        s.type_index[s.prefix] = line.device->type_row;
    }
    // NMC27C parts program with NSCMOS only, as at start-up.
    if (s.prefix == 2) s.algorithm[2] = ALGO_NSCMOS;
    // An --algorithm is still checked after the NSCMOS forcing above, so for prefix 2 it can
    // replace NSCMOS only where family_allows agrees.
    if (line.algorithm) {
        if (!family_allows(s.prefix, *line.algorithm)) {
            std::string allowed;
            // Joins the family's algorithms with ", ", so the message ends as, for example, "(only
            // A, B)".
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
    // Called only once the device, algorithm and sockets are final, so the derived zone and Vpp
    // selection match them. The --zone fields are written after this call, so they stand over
    // whatever it sets.
    derive_device_parameters(s, p.zone, p.vpp_select);
    apply_socket_configuration(p.card, s, p.vpp_select);
    if (line.zone) {
        const std::uint32_t size = current_type(s).size;
        // Only the device start is checked: with a size of 0x2000, a start of 0x2000 is refused
        // and the message names 1FFF as the last address. A zone whose end runs past the device is
        // not refused here; the printers report it through report.span.cut.
        if (line.zone->device_start >= size) {
            error = "--zone: the device start " + hex4(line.zone->device_start) +
                    " lies past the last address " + hex4(size - 1) + " of " +
                    current_device_name(s);
            return false;
        }
        p.zone.buffer_start = line.zone->buffer_start;
        p.zone.buffer_end = line.zone->buffer_end;
        p.zone.device_start = line.zone->device_start;
        // The device end keeps the buffer's length. Buffer 0100-01FF placed at device 0400 gives a
        // device end of 04FF.
        p.zone.device_end =
            line.zone->device_start + line.zone->buffer_end - line.zone->buffer_start;
    }
    return true;
}

// One working socket's verdict, built from the report and shared by the exit status and both
// printers.
struct SocketLine {
    unsigned socket = 0;  // 1-4
    std::string result;   // "ok", "error", "not blank"
    std::uint32_t address = 0;
    std::optional<SocketResult> blank;  // the blank check before programming
};

std::vector<SocketLine> socket_lines(const CommandLine& line, const CommandReport& report) {
    std::vector<SocketLine> lines;
    // The blank results stand in for the verify results for the blank command, and also when
    // report.nothing_blank is set.
    const bool blank_only = line.command == Command::blank || report.nothing_blank;
    for (unsigned i = 0; i < report.working; ++i) {
        SocketLine l;
        l.socket = i + 1;
        // The chosen optional must hold one result per working socket, indexed from zero.
        const SocketResult& r = blank_only ? (*report.blank)[i] : (*report.verify)[i];
        // A failed blank result reads "not blank" and a failed verify result reads "error"; a
        // sound one reads "ok" either way.
        l.result = !r.failed ? "ok" : blank_only ? "not blank" : "error";
        l.address = r.last_address;
        // The earlier blank check is kept beside the verify result only when --blank-check asked
        // for it.
        if (line.blank_check && !blank_only) l.blank = (*report.blank)[i];
        lines.push_back(l);
    }
    return lines;
}

// A read fails only on unstable bytes, and a compare on any difference or unstable byte. Every
// other command fails when any socket is not "ok" or its blank check failed: a program run that
// verifies but found a chip not blank still returns kExitFailed.
int exit_status(const CommandLine& line, const CommandReport& report) {
    // A byte whose reads disagreed is never taken as sound, whatever most reads said.
    const bool unstable = report.unstable && !report.unstable->empty();
    if (line.command == Command::read) return unstable ? kExitFailed : kExitOk;
    if (line.command == Command::compare)
        return report.difference_count || unstable ? kExitFailed : kExitOk;
    for (const SocketLine& l : socket_lines(line, report))
        if (l.result != "ok" || (l.blank && l.blank->failed)) return kExitFailed;
    return kExitOk;
}

// The socket here is zero-based; print_text passes the one-based socket minus one.
bool unstable_at(const RunDescription& run, unsigned socket, std::uint32_t address) {
    if (!run.unstable) return false;
    return std::any_of(run.unstable->begin(), run.unstable->end(), [&](const UnstableByte& u) {
        return u.socket == socket && u.device_address == address;
    });
}

void print_lines(const std::vector<std::string>& lines, std::FILE* out) {
    for (const std::string& text : lines) std::fprintf(out, "%s\n", text.c_str());
}

void print_text(const Programmer& p, const CommandLine& line, const RunDescription& run,
                const CommandReport& report, std::FILE* out) {
    // More than one read per byte, which adds the reads summary line.
    const bool repeated = run.reads > 1;
    if (line.command == Command::read) {
        // The master socket is printed one-based. The end is start + max(count, 1) - 1: a start of
        // 0100 with a count of 0x100 prints 0100-01FF, and a count of 0 prints 0100-0100 instead
        // of an end below the start.
        std::fprintf(out, "socket %u: read %04X-%04X%s%s\n", p.sockets.master + 1u,
                     report.span.device_start,
                     report.span.device_start + std::max<std::uint32_t>(report.span.count, 1) - 1,
                     repeated ? ", " : "", repeated ? reads_text(run).c_str() : "");
        print_lines(unstable_lines(run), out);
        if (run.unstable && !run.unstable->empty())
            std::fprintf(out, "each bit written as most of the reads read it\n");
        if (run.image) std::fprintf(out, "%s\n", hash_line(*run.image).c_str());
    } else if (line.command == Command::compare) {
        // The differences kept while the bar was drawn (none when they were listed as found).
        for (const Difference& d : report.differences)
            std::fprintf(out, "%04X: buffer %02X device %02X\n", d.device_address, d.buffer_byte,
                         d.device_byte);
        print_lines(unstable_lines(run), out);
        if (report.difference_count == 0)
            std::fprintf(out, "no difference\n");
        else
            std::fprintf(out, "%u difference%s\n", report.difference_count,
                         report.difference_count == 1 ? "" : "s");
        if (repeated) std::fprintf(out, "%s\n", reads_text(run).c_str());
    } else {
        // Blank, program and verify print one line per working socket, such as "socket 2: error at
        // 01A3 (unstable) (was not blank at 0004)".
        for (const SocketLine& l : socket_lines(line, report)) {
            std::fprintf(out, "socket %u: %s", l.socket, l.result.c_str());
            // The address is told only for a failed socket, and "(unstable)" only when an unstable
            // byte sits at that very address.
            if (l.result != "ok") std::fprintf(out, " at %04X", l.address);
            if (l.result != "ok" && unstable_at(run, l.socket - 1, l.address))
                std::fprintf(out, " (unstable)");
            if (l.blank && l.blank->failed)
                std::fprintf(out, " (was not blank at %04X)", l.blank->last_address);
            std::fputc('\n', out);
        }
        print_lines(unstable_lines(run), out);
        if (repeated) std::fprintf(out, "%s\n", reads_text(run).c_str());
    }
    // This line is checked for every command and printed only when a pulse ran long.
    if (report.long_pulse_count != 0)
        std::fprintf(out, "%u long pulse%s (more than a tenth over their length)\n",
                     report.long_pulse_count, report.long_pulse_count == 1 ? "" : "s");
    // The zone ran past the device and was cut at its last address.
    if (report.span.cut)
        std::fprintf(out, "zone cut at %04X, the device's last address\n", report.span.device_last);
}

// Writes the nested object of a socket's blank check, with the address as four hex digits.
void json_socket_result(JsonWriter& json, std::string_view result, std::uint32_t address) {
    json.begin_object();
    json.key("result").string(result);
    json.key("address").string(hex4(address));
    json.end_object();
}

// The members every object ends with: why the command failed, if it did, and its status.
void json_end(JsonWriter& json, int status, const std::string& error) {
    json.key("error");
    if (error.empty())
        json.null();
    else
        json.string(error);
    // "ok" follows the status alone, so it always agrees with "exit_status".
    json.key("ok").boolean(status == kExitOk);
    json.key("exit_status").number(status);
    json.end_object();
}

void print_json(const Programmer& p, const CommandLine& line, const RunDescription& run,
                const CommandReport& report, int status, const std::string& error,
                std::FILE* out) {
    JsonWriter json;
    json.begin_object();
    json_run_fields(json, run);
    // "zone_cut_at" is always present, null when no cut happened, so the object's keys do not
    // depend on the cut.
    if (report.span.cut)
        json.key("zone_cut_at").string(hex4(report.span.device_last));
    else
        json.key("zone_cut_at").null();
    // Only the commands that read the device, possibly several times per byte, carry the reads
    // fields.
    if (line.command == Command::read || line.command == Command::verify ||
        line.command == Command::compare)
        json_reads_fields(json, run);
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
            // hex4 pads a byte to four digits and substr(2) keeps the last two: 0x5A gives "005A",
            // then "5A".
            json.key("buffer").string(hex4(d.buffer_byte).substr(2));
            json.key("device").string(hex4(d.device_byte).substr(2));
            json.end_object();
        }
        json.end_array();
    } else {
        // Only a program run carries "blank_check" and "long_pulses"; blank and verify list just
        // the sockets.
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
    // True when put_away reported no problem or was never run.
    json.key("head_saved").boolean(report.head_problem.empty());
    json_end(json, status, error);
    std::fprintf(out, "%s\n", json.text().c_str());
}

// The object of a command that ended before its operation ran; `run`, when the command got as
// far as knowing what it would do, adds its fields.
std::string refusal_json(Model model, std::optional<Command> command, const RunDescription* run,
                         int status, const std::string& reason) {
    JsonWriter json;
    json.begin_object();
    // With a run, its fields are written. Without one, only the command and the model are: the
    // command is null when the first argument named no command.
    if (run) {
        json_run_fields(json, *run);
    } else {
        json.key("command");
        if (command)
            json.string(command_name(*command));
        else
            json.null();
        json.key("model").string(program_name(model));
    }
    json_end(json, status, reason);
    // The trailing newline lets callers fputs the object as one line.
    return json.text() + "\n";
}

// A failure before the operation ran: the reason on standard error and, with --json, an object
// that says so on standard output.
int refuse(const Programmer& p, const CommandLine& line, CommandStreams& io, int status,
           const std::string& reason, const RunDescription* run = nullptr) {
    // Claiming first means that if a signal already claimed the end, this call never returns, so
    // its note and this refusal are not both written.
    if (io.end) io.end->claim_for_result(status);
    // A usage status also prints the usage and synopsis through usage_error; other statuses print
    // only the reason.
    if (status == kExitUsage)
        usage_error(p.model, reason, io.err);
    else
        print_reason(p.model, reason, io.err);
    if (line.json)
        std::fputs(refusal_json(p.model, line.command, run, status, reason).c_str(), io.out);
    // Flushed before result_written, which promises the result is written and flushed.
    std::fflush(io.out);
    if (io.end) io.end->result_written();
    return status;
}

// What the command is about to do, with the warnings due before its first pass.
RunDescription describe_run(const Programmer& p, const CommandLine& line, const ImageLoad* load,
                            FileFormat format, const CommandSurroundings& around) {
    RunDescription run;
    const Settings& s = p.settings;
    const DeviceType& type = current_type(s);
    const std::uint16_t algorithm = current_algorithm(s);
    run.command = line.command;
    run.model = p.model;
    run.device = current_device_name(s);
    run.algorithm = AlgorithmName(algorithm);
    // Lists every algorithm the type is made for, whichever one is chosen.
    for (std::uint16_t a : made_for_algorithms(type)) run.made_for.emplace_back(AlgorithmName(a));
    run.algorithm_made_for = made_for(type, algorithm);
    run.working = working_sockets(p);
    run.master = p.sockets.master + 1u;
    run.zone = p.zone;
    const ZoneSpan span = zone_span(p);
    // The walked range is computed in 64 bits so that start + count - 1 cannot wrap, and a count
    // of 0 counts as 1: a start of 0 with a count of 0 gives {0, 0}.
    run.walked = {span.buffer_start,
                  std::uint64_t{span.buffer_start} + std::max(span.count, 1u) - 1};
    run.settings_file = settings_file_name(p.model);
    run.settings_defaults = around.settings_defaults;
    run.reads = line.repeat;
    // The image hash covers only the zone's span of the loaded buffer, not the whole file.
    if (load)
        run.image = hash_image(std::span<const std::uint8_t>(p.buffer.data() + span.buffer_start,
                                                             span.count));
    if (!line.file.empty()) {
        FileInRun file;
        file.name = line.file;
        file.format = format;
        // Only read writes FILE; the other commands read it.
        file.written = line.command == Command::read;
        if (load) file.data = load->data;
        run.file = file;
    }

    if (line.command == Command::program) {
        if (!run.algorithm_made_for)
            run.warnings.push_back(run.device + " chips are made for " +
                                   made_for_names(type, " or ") + ", not " + run.algorithm +
                                   ": they may not program");
        // The card drives every socket: a chip outside the gang gets the pulses too.
        if (const platform::SocketOccupancy* sockets = p.platform.sockets) {
            // Sockets from the working count up to the model's socket count lie outside the gang.
            // With 2 working sockets on a 4-socket model, indexes 2 and 3 are checked and warned
            // as sockets 3 and 4.
            for (int socket = static_cast<int>(run.working); socket < socket_count(p.model);
                 ++socket)
                if (sockets->holds_chip(socket))
                    run.warnings.push_back("socket " + std::to_string(socket + 1) +
                                           " holds a chip outside the working sockets: it "
                                           "gets the programming pulses too");
        }
    }
    // Interrupted passes are warned of for every command, not only program.
    for (const std::string& pass : around.interrupted_passes)
        run.warnings.push_back(pass + " (an earlier run): the chips may be partly programmed");
    return run;
}

std::string log_problem(const Programmer& p, const std::string& problem) {
    // Used only after logged.finish has returned a problem; the log's path comes from the
    // platform's run log.
    return "the run log " + p.platform.run_log->path() + " was not written: " + problem;
}

std::string zone_name(const RunDescription& run) {
    std::string text = "the zone " + range_text(run.walked);
    // The device start is added only when it is not zero.
    if (run.zone.device_start != 0) text += "@" + hex_address(run.zone.device_start);
    return text + " (" + run.device + ")";
}

// The file's data against the zone the passes walk: every byte inside, or --partial and some
// inside. Returns "" or why the command is refused; notes the stretches left out.
std::string check_zone_fit(const Programmer& p, const CommandLine& line, const ImageLoad& load,
                           RunDescription& run) {
    const ZoneSpan span = zone_span(p);
    const ZoneFit fit = fit_in_zone(load, span.buffer_start, span.count);
    // An empty string means the command goes on.
    if (fit.all_inside()) return "";
    const std::string data = line.file + ": data at " + range_text(load.data);
    // When none of the data lies inside, the command is refused even with --partial.
    if (fit.inside == 0)
        return data + " lies outside " + zone_name(run) +
               ", which holds none of it; use --zone or --offset";
    // Without --partial, any data outside the zone is refused.
    if (!line.partial)
        return data + " lies outside " + zone_name(run) + "; use --zone, --offset, or --partial";
    // With --partial, the stretches below and above the zone are noted on the file for
    // left_out_line to tell before the passes.
    for (const std::optional<AddressRange>& range : {fit.below, fit.above})
        if (range) run.file->left_out.push_back(*range);
    return "";
}

}  // namespace

int usage_error(Model model, const std::string& reason, std::FILE* err) {
    const std::string name(program_name(model));
    // The reason comes first, then the usage with the synopsis, then the pointer to --help. The
    // function always returns kExitUsage, so callers can return its result.
    print_reason(model, reason, err);
    std::fprintf(err, "Usage: %s [COMMAND [OPTIONS] [FILE]]\n%s%s --help tells the options.\n",
                 name.c_str(), command_synopsis(model).c_str(), name.c_str());
    return kExitUsage;
}

int command_line_error(Model model, std::span<const std::string_view> args,
                       const std::string& reason, std::FILE* out, std::FILE* err) {
    usage_error(model, reason, err);
    std::optional<Command> command;
    // The first argument is taken as the command. When command_named finds none, the JSON
    // "command" is null.
    if (!args.empty()) command = command_named(args[0]);
    bool json = false;
    // --json is looked for only after the command and before "--", so a FILE named "--json" after
    // "--" does not count.
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i)
        if (args[i] == "--json") json = true;
    if (json) {
        // No EndClaim is involved: this runs before any command starts.
        std::fputs(refusal_json(model, command, nullptr, kExitUsage, reason).c_str(), out);
        std::fflush(out);
    }
    return kExitUsage;
}

int refuse_command(Model model, const CommandLine& line, int status, const std::string& reason,
                   CommandStreams& io) {
    // Unlike refuse, this never prints the usage and carries no run fields.
    if (io.end) io.end->claim_for_result(status);
    print_reason(model, reason, io.err);
    if (line.json) {
        std::fputs(refusal_json(model, line.command, nullptr, status, reason).c_str(), io.out);
        std::fflush(io.out);
    }
    if (io.end) io.end->result_written();
    return status;
}

std::string interrupted_json(Model model, const CommandLine& line, int signal_number,
                             bool card_at_rest) {
    std::string reason = "interrupted by signal " + std::to_string(signal_number);
    // glibc's sigabbrev_np gives the name without "SIG", or null for an unknown number: signal 2
    // gives "INT", told as "(SIGINT)".
    if (const char* name = sigabbrev_np(signal_number)) reason += std::string(" (SIG") + name + ")";
    if (card_at_rest) reason += ", the card is at rest";
    JsonWriter json;
    json.begin_object();
    json.key("command").string(command_name(line.command));
    json.key("model").string(program_name(model));
    if (!line.file.empty()) json.key("file").string(line.file);
    json.key("signal").number(signal_number);
    // The status is 128 + the signal, so SIGINT (2) ends with 130, as claim_for_signal's side ends
    // the program.
    json_end(json, 128 + signal_number, reason);
    return json.text() + "\n";
}

std::optional<int> check_settings_file(Model model, const CommandLine& line, CommandStreams& io,
                                       CommandSurroundings& around) {
    const std::string name(settings_file_name(model));
    // The settings are read here only to learn whether the file is refused; the scratch copy is
    // dropped.
    Settings scratch;
    if (std::string refused = read_settings_file(name, scratch); !refused.empty())
        return refuse_command(model, line, kExitUnusable, refused, io);
    // The file is reopened with links refused. Any failure to open counts as no file, so the
    // defaults stand.
    const platform::OpenedFile file =
        platform::open_for_reading(name, platform::Links::Refuse, false);
    around.settings_defaults = file.fd < 0;
    // The descriptor is closed at once, since only whether the file opened matters here.
    if (file.fd >= 0) ::close(file.fd);
    return std::nullopt;
}

int run_command(Programmer& p, const CommandLine& line, CommandStreams& io,
                const CommandSurroundings& around) {
    std::string error;
    // The options come first, because the zone, device and algorithm they set shape the load, the
    // checksum and the description.
    if (!apply_options(p, line, error)) return refuse(p, line, io, kExitUsage, error);

    // The buffer is filled before the load, so bytes of an earlier run cannot leak into this one.
    std::fill(p.buffer.begin(), p.buffer.end(), kUncovered);
    FileFormat format = FileFormat::bin;
    std::unique_ptr<platform::OutputFile> output;
    std::optional<ImageLoad> load;
    if (needs_input_file(line.command)) {
        load = load_image(line.file, line.format, line.offset, p.buffer);
        if (!load->ok) return refuse(p, line, io, kExitUnusable, load->error);
        format = load->format;
    } else if (line.command == Command::read) {
        format = output_format(line.file, line.format);
        // The output is opened before any pass, so an unwritable file is refused before the card
        // runs.
        output = open_output(line.file, error);
        if (!output) return refuse(p, line, io, kExitUnusable, error);
    }
    // The checksum is taken after the load and before describe_run copies p.zone into the run.
    compute_zone_checksum(p.zone, p.buffer);
    // The description is built before the fit check, so a refusal can carry its fields.
    RunDescription run = describe_run(p, line, load ? &*load : nullptr, format, around);
    if (load) {
        error = check_zone_fit(p, line, *load, run);
        if (!error.empty()) return refuse(p, line, io, kExitUnusable, error, &run);
    }

    // What the command will do, before its first pass (and before the progress bar).
    if (!line.json) {
        std::fprintf(io.out, "%s\n", folded_line(run_line(run)).c_str());
        if (const std::string left_out = left_out_line(run); !left_out.empty())
            std::fprintf(io.out, "%s\n", folded_line(left_out).c_str());
        for (const std::string& warning : run.warnings)
            std::fprintf(io.out, "%s\n", folded_line("warning: " + warning).c_str());
        // The names of the zone's data, the last before the passes.
        if (run.image) std::fprintf(io.out, "%s\n", hash_line(*run.image).c_str());
        std::fflush(io.out);
    }

    // Text output lists each difference as it is found, or after the pass where the progress
    // bar shares the terminal (bar, differences, count); JSON keeps them for its object.
    CommandReport report(io.progress, line.json || io.progress ? nullptr : io.out);
    // The run log hears of the pass from its start, so that a way out meanwhile is logged.
    LoggedPass logged(p, report, command_name(line.command), line.file, line.repeat);
    // devices does nothing here; list_devices answers it without a card.
    switch (line.command) {
        case Command::blank:
            run_blank_check(p, logged);
            break;
        case Command::program:
            run_program(p, logged, line.blank_check);
            break;
        case Command::verify:
            run_verify(p, logged, line.repeat);
            break;
        case Command::read:
            run_read(p, logged, line.repeat);
            break;
        case Command::compare:
            run_compare(p, logged, line.repeat);
            break;
        case Command::devices:
            break;
    }
    // The card at rest and the head kept before the results are told: results that the head
    // does not hold must not pass for sound.
    if (around.put_away) {
        if (std::string problem = around.put_away(); !problem.empty())
            report.head_problem = problem;
    }

    // The unstable bytes found by the pass reach the printers through the run.
    run.unstable = report.unstable;
    // For read, the checksum and hash are taken over the bytes just read, replacing the ones from
    // before the pass. The file's address is the buffer start plus --offset.
    if (line.command == Command::read) {
        const std::span<const std::uint8_t> bytes(p.buffer.data() + report.span.buffer_start,
                                                  report.span.count);
        run.zone.checksum = p.zone.checksum;
        run.image = hash_image(bytes);
        if (!save_image(*output, format, bytes, report.span.buffer_start + line.offset, error)) {
            // The log is finished with kExitUnusable even when the save fails, so the pass still
            // ends in the log.
            if (std::string problem = logged.finish(kExitUnusable); !problem.empty())
                error += "; " + log_problem(p, problem);
            return refuse(p, line, io, kExitUnusable, error);
        }
    }
    int status = exit_status(line, report);
    if (!report.head_problem.empty()) {
        error = "the simulated head was not saved: " + report.head_problem;
        status = kExitUnusable;
    }
    // The claim comes only once the status is known. If a signal claimed first, nothing below
    // runs.
    if (io.end) io.end->claim_for_result(status);
    // A production run must not go on unaware that its log lacks the pass.
    if (std::string problem = logged.finish(status); !problem.empty()) {
        error += (error.empty() ? "" : "; ") + log_problem(p, problem);
        status = kExitUnusable;
        // The status changed after the claim, so the signal's side must end the program with the
        // new one.
        if (io.end) io.end->restate(status);
    }
    // A reason goes to err in both text and JSON output, so JSON output on out stays one object.
    if (!error.empty()) print_reason(p.model, error, io.err);
    if (line.json)
        print_json(p, line, run, report, status, error, io.out);
    else
        print_text(p, line, run, report, io.out);
    std::fflush(io.out);
    if (io.end) io.end->result_written();
    return status;
}

int list_devices(const CommandLine& line, std::FILE* out) {
    JsonWriter json;
    json.begin_array();
    // The header is printed only for text; JSON gathers objects into one array.
    if (!line.json)
        std::fprintf(out, "%-20s %6s  %-5s  %s\n", "device", "size", "Vpp", "algorithms");
    for (Prefix family = 0; family < kFamilyCount; ++family) {
        const std::span<const DeviceType> types = TypeTable(family);
        for (std::uint16_t row = 0; row < types.size(); ++row) {
            const DeviceType& t = types[row];
            const std::string algorithms = made_for_names(t, " ");
            const std::string name = device_name(family, row);
            const std::string vpp(VoltageName[t.vpp_select]);
            if (!line.json) {
                // The size is printed in whole KB by integer division.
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
            for (std::uint16_t a : made_for_algorithms(t)) json.string(AlgorithmName(a));
            json.end_array();
            json.end_object();
        }
    }
    json.end_array();
    // JsonWriter built only the array, so the command's object is written literally around it,
    // with a fixed null error and status 0.
    if (line.json)
        std::fprintf(out,
                     "{\"command\":\"devices\",\"devices\":%s,\"error\":null,\"ok\":true,"
                     "\"exit_status\":0}\n",
                     json.text().c_str());
    else
        std::fprintf(out,
                     "The algorithms are those the chips are made for; another may be chosen,\n"
                     "with a warning. QUICK programs the 27/27C and 87C devices at 13.0V.\n");
    std::fflush(out);
    return kExitOk;
}

}  // namespace control
