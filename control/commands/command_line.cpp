/*
 * Turns the words after the program's name into a CommandLine, or into a one-line error. The first
 * word must name a command from the table. The loop then takes each remaining word as a positional
 * FILE or as a --name option. Each option is checked against the command and the socket model
 * before its value is parsed. Any failure returns at once with no line set. The synopsis and usage
 * texts list the same commands and options, and add the socket options only for the four-socket
 * model.
 */
#include "control/commands/command_line.h"

#include <array>
#include <cctype>
#include <charconv>

namespace control {

namespace {

// The last buffer address a --zone may name; parse_zone refuses a start or end above it.
constexpr std::uint32_t kBufferLast = 0xFFFF;

// takes_file decides whether a positional argument is accepted, whether one is required once the
// loop ends, and whether --format and --offset are allowed.
struct CommandEntry {
    Command command;
    std::string_view name;
    bool takes_file;
};

constexpr std::array<CommandEntry, 6> kCommands{{
    {Command::blank, "blank", false},
    {Command::program, "program", true},
    {Command::verify, "verify", true},
    {Command::read, "read", true},
    {Command::compare, "compare", true},
    {Command::devices, "devices", false},
}};

// Exact, case-sensitive linear search. An unknown or empty word gives nullptr.
const CommandEntry* find_command(std::string_view word) {
    for (const CommandEntry& entry : kCommands)
        if (entry.name == word) return &entry;
    return nullptr;
}

// Hexadecimal digits only (an optional 0x before them), at most eight.
std::optional<std::uint32_t> parse_hex(std::string_view text) {
    // The prefix is removed only when something follows it. A bare "0x" stays whole, so from_chars
    // stops at the x and the end check refuses it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    // The eight-digit limit is counted after the prefix, so nine digits are refused even when they
    // begin with zeros.
    if (text.empty() || text.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    // With base 16, from_chars takes digits of either case, and into an unsigned value no sign.
    // The end check refuses trailing characters, as in "1FZ".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint16_t> parse_socket(std::string_view text) {
    // Only one digit, from 1 to 4, is accepted. The result stays 1-based, and the caller converts
    // it for --master.
    if (text.size() != 1 || text[0] < '1' || text[0] > '4') return std::nullopt;
    return static_cast<std::uint16_t>(text[0] - '0');
}

// The name must match format_name's spelling exactly; no case folding is done.
std::optional<FileFormat> parse_format(std::string_view text) {
    for (FileFormat f :
         {FileFormat::automatic, FileFormat::bin, FileFormat::ihex, FileFormat::srec})
        if (text == format_name(f)) return f;
    return std::nullopt;
}

// START-END@DEVICE or START-END (device start 0). Empty `error` on success.
std::optional<ZoneOption> parse_zone(std::string_view text, std::string& error) {
    // Without an '@', device_start keeps its default of 0.
    ZoneOption zone;
    std::string_view range = text;
    // The split is at the first '@'. Anything after a second '@' lands in the device text, which
    // parse_hex then refuses.
    if (const auto at = text.find('@'); at != std::string_view::npos) {
        range = text.substr(0, at);
        const auto device = parse_hex(text.substr(at + 1));
        if (!device) {
            error = "--zone: the device start '" + std::string(text.substr(at + 1)) +
                    "' is not a hexadecimal address";
            return std::nullopt;
        }
        zone.device_start = *device;
    }
    // The split is at the first '-'. In "10-20-30" the end text "20-30" fails parse_hex, and a
    // range with no dash fails both halves and gets the general message.
    const auto dash = range.find('-');
    const auto start =
        dash == std::string_view::npos ? std::nullopt : parse_hex(range.substr(0, dash));
    const auto end =
        dash == std::string_view::npos ? std::nullopt : parse_hex(range.substr(dash + 1));
    if (!start || !end) {
        error = "--zone '" + std::string(text) +
                "' is not BUFFER_START-BUFFER_END@DEVICE_START in hexadecimal";
        return std::nullopt;
    }
    // For example, "0-10000" gives end 0x10000, which is above 0xFFFF, so it is refused. The
    // device start is not checked here.
    if (*start > kBufferLast || *end > kBufferLast) {
        error = "--zone " + std::string(range) + " runs past the buffer's last address FFFF";
        return std::nullopt;
    }
    // A start equal to the end is allowed, which makes a one-byte zone.
    if (*end < *start) {
        error = "--zone " + std::string(range) + " ends below its start";
        return std::nullopt;
    }
    zone.buffer_start = *start;
    zone.buffer_end = *end;
    return zone;
}

}  // namespace

bool is_command(std::string_view word) {
    return find_command(word) != nullptr;
}

std::optional<Command> command_named(std::string_view word) {
    const CommandEntry* entry = find_command(word);
    if (!entry) return std::nullopt;
    return entry->command;
}

// Each of the six enumerators has a row, so the empty result only comes from a value outside the
// enum.
std::string_view command_name(Command command) {
    for (const CommandEntry& entry : kCommands)
        if (entry.command == command) return entry.name;
    return "";
}

ParsedCommandLine parse_command_line(Model model, std::span<const std::string_view> args) {
    ParsedCommandLine parsed;
    // Records the reason and returns `parsed` with no line, so the caller sees only `error`.
    auto fail = [&](std::string reason) {
        parsed.error = std::move(reason);
        return parsed;
    };
    // With no arguments there is no word to look up, and the error is "no command".
    const CommandEntry* entry = args.empty() ? nullptr : find_command(args[0]);
    if (!entry)
        return fail(args.empty() ? "no command" : "unknown command '" + std::string(args[0]) + "'");

    CommandLine line;
    line.command = entry->command;
    bool file_seen = false;
    bool options_end = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // A word is positional when it comes after "--", is shorter than two characters, or does
        // not begin with "--". A lone "-" is therefore taken as a FILE, while "-x" is refused as
        // an unknown option until "--" has been seen.
        if (options_end || arg.size() < 2 || arg.substr(0, 2) != "--") {
            if (arg.size() > 1 && arg[0] == '-' && !options_end)
                return fail("unknown option '" + std::string(arg) + "'");
            // A second FILE, or any FILE for blank or devices, is refused.
            if (!entry->takes_file || file_seen)
                return fail("unexpected argument '" + std::string(arg) + "'");
            line.file = std::string(arg);
            file_seen = true;
            continue;
        }
        // Only the first "--" ends the options. A later one is taken as a positional argument.
        if (arg == "--") {
            options_end = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        std::string_view name = arg;
        std::optional<std::string_view> value;
        // The split is at the first '='. "--zone=1-2" gives the value "1-2", and "--json=" gives
        // an empty value, which still counts as a value.
        if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const std::string option(name);
        // A value given after '=' wins. Otherwise the next argument is taken whatever it looks
        // like, so "--device --json" uses "--json" as the device name. Advancing i makes the loop
        // skip that argument.
        auto take_value = [&]() -> std::optional<std::string_view> {
            if (value) return value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };
        // Flags refuse any value. --partial and --blank-check are also refused for commands they
        // do not serve.
        if (name == "--json" || name == "--blank-check" || name == "--partial") {
            if (value) return fail(option + " takes no value");
            if (name == "--json") {
                line.json = true;
            } else if (name == "--partial") {
                if (line.command != Command::program && line.command != Command::verify &&
                    line.command != Command::compare)
                    return fail("--partial is for program, verify and compare");
                line.partial = true;
            } else {
                if (line.command != Command::program)
                    return fail("--blank-check is for program only");
                line.blank_check = true;
            }
            continue;
        }
        const bool known = name == "--device" || name == "--algorithm" || name == "--sockets" ||
                           name == "--master" || name == "--zone" || name == "--format" ||
                           name == "--offset" || name == "--repeat" || name == "--log";
        if (!known) return fail("unknown option '" + option + "'");
        // Every known option that takes a value is refused for devices, which leaves --json as its
        // only option.
        if (line.command == Command::devices) return fail(option + " does not apply to devices");
        if (!entry->takes_file && (name == "--format" || name == "--offset"))
            return fail(option + " does not apply to " + std::string(entry->name) +
                        ", which reads no file");
        if (name == "--repeat" && line.command != Command::read &&
            line.command != Command::verify && line.command != Command::compare)
            return fail("--repeat is for read, verify and compare");
        // The value is fetched only after the option passes the command checks. An option that
        // does not apply is therefore reported as such, and not as missing its value.
        const std::optional<std::string_view> v = take_value();
        if (!v) return fail(option + " needs a value");
        const std::string text(*v);
        if (name == "--device") {
            line.device = find_device(*v);
            if (!line.device)
                return fail("unknown device '" + text + "' (eprom" +
                            std::string(model == Model::Four ? "4" : "1") + " devices lists them)");
        } else if (name == "--algorithm") {
            line.algorithm = find_algorithm(*v);
            // A name that find_algorithm resolves to ALGO_INTR gets the same refusal as an unknown
            // name.
            if (!line.algorithm || *line.algorithm == ALGO_INTR)
                return fail("unknown algorithm '" + text + "' (NORMAL, INTL, QUICK or NSCMOS)");
        } else if (name == "--sockets" || name == "--master") {
            if (model != Model::Four) return fail(option + " is for the four-socket eprom4 only");
            const auto socket = parse_socket(*v);
            if (!socket) return fail(option + " must be 1, 2, 3 or 4, not '" + text + "'");
            // "--sockets 3" stores a working count of 3, and "--master 3" stores master 2, which
            // matches the 0-based master of SocketSet.
            if (name == "--sockets")
                line.working_count = *socket;
            else
                line.master = static_cast<std::uint16_t>(*socket - 1);
        } else if (name == "--zone") {
            std::string error;
            line.zone = parse_zone(*v, error);
            // parse_zone has put its own message into `error`.
            if (!line.zone) return fail(error);
        } else if (name == "--repeat") {
            unsigned repeat = 0;
            // The value is read as a decimal with no sign. The end check refuses trailing text,
            // and the range check accepts 1 to 99.
            const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), repeat);
            if (ec != std::errc() || end != v->data() + v->size() || repeat < 1 || repeat > 99)
                return fail("--repeat must be a count of reads from 1 to 99, not '" + text + "'");
            line.repeat = repeat;
        } else if (name == "--log") {
            // "--log=" reaches here with empty text and is refused.
            if (text.empty()) return fail("--log needs a FILE");
            line.log = text;
        } else if (name == "--format") {
            const auto format = parse_format(*v);
            if (!format)
                return fail("--format must be auto, bin, ihex or srec, not '" + text + "'");
            line.format = *format;
        } else {
            // Every other name has been handled, so what reaches this branch is --offset.
            const auto offset = parse_hex(*v);
            if (!offset) return fail("--offset '" + text + "' is not a hexadecimal address");
            line.offset = *offset;
        }
    }
    // The missing-FILE check waits until every option has been read, so an option error met
    // earlier in the loop is reported first.
    if (entry->takes_file && !file_seen) return fail(std::string(entry->name) + " needs a FILE");
    // Only this return sets the line; every path through fail leaves it empty.
    parsed.line = std::move(line);
    return parsed;
}

std::string command_synopsis(Model model) {
    const std::string name(program_name(model));
    return "Commands (with no command the full-screen program starts):\n"
           "  " +
           name +
           " blank   [options]       blank check every working socket (key B)\n"
           "  " +
           name +
           " program [options] FILE  program the zone from FILE and verify (key P)\n"
           "  " +
           name +
           " verify  [options] FILE  verify each working socket with FILE (key V)\n"
           "  " +
           name +
           " read    [options] FILE  read the master socket's zone into FILE (key R)\n"
           "  " +
           name +
           " compare [options] FILE  list where the master socket differs (key C)\n"
           "  " +
           name + " devices [--json]        the catalogue: type, size, Vpp, algorithms\n";
}

std::string command_usage(Model model) {
    std::string text =
        command_synopsis(model) +
        "Options (defaults: the settings file, which a command never writes; one that is\n"
        "a link, a FIFO or a device is refused):\n"
        "  --device FAMILY/TYPE     as the menus show them, e.g. 27/27C/x512, 87C/x256\n"
        "  --algorithm NAME         NORMAL, INTL or QUICK; NSCMOS for NMC27C (devices\n"
        "                           lists what each type's chips are made for)\n";
    // The socket options are listed only for the four-socket model, the same model
    // parse_command_line accepts them for.
    if (model == Model::Four)
        text +=
            "  --sockets N              sockets 1 to N work (1-4)\n"
            "  --master N               the master socket for read and compare (1-4)\n";
    text +=
        "  --zone START-END@DEVICE  the zone: buffer start and end, device start, in\n"
        "                           hexadecimal (default: the whole device)\n"
        "  --blank-check            program: blank check first (key A)\n"
        "  --format auto|bin|ihex|srec\n"
        "                           FILE's form. auto: Intel HEX or S-records by content,\n"
        "                           else binary; read: by the name's ending (.hex .ihx,\n"
        "                           .s19 .s28 .s37 .srec)\n"
        "  --offset ADDR            binary: the buffer address of the file's first byte;\n"
        "                           HEX, S-records: subtracted from each record's address\n"
        "  --partial                program, verify, compare: FILE may reach outside the\n"
        "                           zone: only its part is meant, the rest is named\n"
        "  --json                   the results as one JSON object on standard output,\n"
        "                           also when the command is refused or interrupted\n"
        "  --repeat N               read, verify, compare: read the zone N times (2-99);\n"
        "                           bytes whose reads differ are listed and never pass,\n"
        "                           and read writes each bit as most reads read it\n"
        "  --log FILE               append a JSON line for the pass to FILE, a run log\n"
        "                           (default: $EPROM_LOG)\n"
        "FILE's data must lie within the zone: data outside it is refused (status 3)\n"
        "unless --partial is given, and a zone that holds none of it always is. HEX and\n"
        "S-record files must end with their end record. The output begins with a line\n"
        "naming device, algorithm, sockets, zone (START-END@DEVICE) and FILE with its\n"
        "form, data and the zone's checksum; warning lines follow it (an algorithm the\n"
        "chips are not made for, a chip outside the working sockets, a pass cut short).\n"
        "A progress bar goes to standard error when it is a terminal. Exit status:\n"
        "0 every working socket ok (compare: no difference); 1 a socket failed, was not\n"
        "blank or differs; 2 a command line that makes no sense; 3 the card, the head,\n"
        "the settings file or FILE could not be used. Ctrl-C, SIGTERM and SIGHUP put the\n"
        "card at rest (status 128 + the signal).\n";
    return text;
}

}  // namespace control
