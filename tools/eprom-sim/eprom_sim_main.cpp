// eprom-sim: the operator's tool for the simulated programming head. It shows the sockets, lists
// the chip models, and inserts, removes, erases, weakens, loads and dumps virtual chips. Every
// check comes before the head is changed, and the head is saved only when the whole command worked.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "eprom_version.h"
#include "platform/files/ending_signals.h"
#include "platform/files/file_open.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_output.h"
#include "sim/chips/chip.h"
#include "sim/head/head.h"

namespace {

namespace fs = std::filesystem;

// Status 1 for an error, 2 for a command line that makes no sense; 0x10000 (65536) bytes caps what
// read_image takes from a file or device.
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
constexpr std::size_t kLargestChip = 0x10000;

const char* const kUsage =
    "Usage: eprom-sim [--head DIR | --eprom1] [COMMAND [ARGUMENTS]]\n"
    "\n"
    "The simulated programming head of eprom4 and eprom1: the virtual chips in its\n"
    "sockets, kept between runs in a head directory. The programs and this tool\n"
    "create it on first use with a blank 2764A (27/27C x64A) in every socket.\n"
    "\n"
    "Commands:\n"
    "  show                  the sockets: model, blank, programmed or damaged,\n"
    "                        checksum (the 16-bit sum of the bytes), faults and the\n"
    "                        card's stress (the default command)\n"
    "  models                the chip models: name, family and type, size, package,\n"
    "                        Vpp and program pulse\n"
    "  insert SOCKET MODEL   put a blank chip into SOCKET, replacing what is there\n"
    "  remove SOCKET         take the chip out and leave the socket empty\n"
    "  erase SOCKET          erase the chip as under UV light (every byte FF)\n"
    "  load SOCKET FILE      the chip as programmed elsewhere: FILE's bytes from\n"
    "                        address 0, the rest FF (a character device such as\n"
    "                        /dev/zero fills it)\n"
    "  dump SOCKET FILE      write the chip's contents to FILE\n"
    "  weaken SOCKET ADDR:BITS[,ADDR:BITS...]\n"
    "                        the chip in SOCKET (a number) ages in place:\n"
    "                        weak bits as --weak below makes them\n"
    "\n"
    "SOCKET is a socket number (1-4 on eprom4's head, 1 on eprom1's) or 'all' for\n"
    "every socket (for erase and load: every socket that holds a chip; not for dump).\n"
    "MODEL is a model name (e.g. 2764A) or a family and type of the control program\n"
    "in one argument (e.g. \"27/27C x64A\"); letters in either case.\n"
    "\n"
    "Faults, for insert:\n"
    "  --slow N              every cell needs N good program pulses before it takes\n"
    "                        (1-255)\n"
    "  --stuck ADDR:BITS     the BITS of the byte at ADDR never program (both hex,\n"
    "                        e.g. 0010:01); may be given more than once\n"
    "  --damaged             a damaged chip: it never programs and reads 00\n"
    "  --weak ADDR:BITS[,ADDR:BITS...]\n"
    "                        the BITS of the byte at ADDR, once programmed to 0,\n"
    "                        read 0 or 1 at random on each read (an aged chip;\n"
    "                        EPROM_SIM_SEED makes the programs' reads repeat)\n"
    "\n"
    "Options:\n"
    "  --head DIR            the head directory (default: $EPROM_HEAD when set, else\n"
    "                        eprom4.head in the current directory)\n"
    "  --eprom1              eprom1's head (eprom1.head unless EPROM_HEAD or --head\n"
    "                        says otherwise; one socket when it is created)\n"
    "  --help                this text\n"
    "  --version             the program's name and version\n"
    "\n"
    "The head is locked while eprom4, eprom1 or this tool uses it. Errors (unknown\n"
    "model, socket out of range, file missing, head in use) leave the head as it was\n"
    "and end with status 1; a command line that makes no sense ends with status 2.\n";

// `faults_given` records that any fault option appeared, so run can refuse them on every command
// but insert. `words` holds the command and its arguments in command-line order, options removed.
struct CommandLine {
    std::string head;
    bool eprom1 = false;
    std::vector<std::string> words;  // the command and its arguments
    sim::ChipFaults faults;
    bool faults_given = false;
};

// Failures default to status 1; only usage() builds status 2.
struct Failure {
    std::string message;
    int status = kFailed;
};

// Zero-padded upper-case hex, e.g. hex(0x10, 4) is "0010".
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Whole kilobytes, truncated: 8192 gives "8 KB", 1000 gives "0 KB".
std::string kilobytes(std::uint32_t size) {
    return std::to_string(size / 1024) + " KB";
}

std::optional<unsigned long> number(const std::string& text, int base, unsigned long max) {
    // More than eight characters is refused before conversion, which keeps every accepted value
    // within 32 bits.
    if (text.empty() || text.size() > 8) return std::nullopt;
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        // stoul throws on text with no digits or out of its range; either becomes nullopt.
        value = std::stoul(text, &used, base);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Text left over ("12x") or a value above `max` is refused. An explicit sign is refused too,
    // since stoul would accept "+5" and wrap "-1" to a huge value.
    if (used != text.size() || value > max || text[0] == '-' || text[0] == '+') return std::nullopt;
    return value;
}

// ADDR:BITS[,ADDR:BITS...], both in hex.
std::optional<std::vector<sim::WeakBits>> parse_weak(const std::string& text) {
    std::vector<sim::WeakBits> list;
    std::size_t from = 0;
    for (;;) {
        // The last item runs to the end of the text: substr with npos as its length takes the
        // rest.
        const std::size_t comma = text.find(',', from);
        const std::string item =
            text.substr(from, comma == std::string::npos ? comma : comma - from);
        const std::size_t colon = item.find(':');
        // An empty item, as after a trailing comma in "10:01,", has no colon and fails the whole
        // list.
        if (colon == std::string::npos) return std::nullopt;
        auto address = number(item.substr(0, colon), 16, 0xFFFF);
        auto bits = number(item.substr(colon + 1), 16, 0xFF);
        // Bits 0 would weaken nothing and is refused. "1A3F:04,0010:01" gives two entries: 0x1A3F
        // with bits 0x04, and 0x0010 with bits 0x01.
        if (!address || !bits || *bits == 0) return std::nullopt;
        list.push_back({static_cast<std::uint32_t>(*address), static_cast<std::uint8_t>(*bits)});
        if (comma == std::string::npos) return list;
        from = comma + 1;
    }
}

Failure usage(const std::string& message) {
    return {message + "\nTry 'eprom-sim --help'.", kBadUsage};
}

// Options and words may come in any order. The first bad option returns its Failure at once, but
// `help` is still set for any --help seen before it, and main checks help first.
std::optional<Failure> parse(int argc, char** argv, CommandLine& line, bool& help) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument as the option's value and advances i past it; at the end of
        // argv it returns false and leaves `out` untouched.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--eprom1") {
            line.eprom1 = true;
        } else if (arg == "--head") {
            if (!value(line.head) || line.head.empty()) return usage("--head needs a directory");
        } else if (arg == "--slow") {
            // The count must be a decimal from 1 up to ChipFaults::kMaxSlowPulses. A missing value
            // or a failed parse gives nullopt, and so the usage message.
            auto n = value(text) ? number(text, 10, sim::ChipFaults::kMaxSlowPulses) : std::nullopt;
            if (!n || *n < 1) return usage("--slow needs a pulse count from 1 to 255");
            line.faults.slow_pulses = static_cast<unsigned>(*n);
            line.faults_given = true;
        } else if (arg == "--stuck") {
            // With no value, `text` stays empty, the colon is not found and both numbers are
            // nullopt, which ends in the usage message.
            const bool given = value(text);
            const std::size_t colon = text.find(':');
            auto address = given && colon != std::string::npos
                               ? number(text.substr(0, colon), 16, 0xFFFF)
                               : std::nullopt;
            auto bits = address ? number(text.substr(colon + 1), 16, 0xFF) : std::nullopt;
            if (!bits || *bits == 0) return usage("--stuck needs ADDR:BITS in hex, e.g. 0010:01");
            line.faults.stuck.push_back(
                {static_cast<std::uint32_t>(*address), static_cast<std::uint8_t>(*bits)});
            line.faults_given = true;
        } else if (arg == "--weak") {
            const auto weak = value(text) ? parse_weak(text) : std::nullopt;
            if (!weak) return usage("--weak needs ADDR:BITS[,ADDR:BITS...] in hex, e.g. 1A3F:04");
            // --weak and --stuck accumulate over repeated options; --slow keeps the last count
            // given.
            line.faults.weak.insert(line.faults.weak.end(), weak->begin(), weak->end());
            line.faults_given = true;
        } else if (arg == "--damaged") {
            line.faults.damaged = true;
            line.faults_given = true;
        } else if (arg.starts_with("-") && arg != "-") {
            return usage("unknown option '" + arg + "'");
        } else {
            line.words.push_back(arg);
        }
    }
    return std::nullopt;
}

// The sockets a SOCKET argument names, indexed from 0.
std::optional<Failure> sockets_named(const std::string& text, const sim::Head& head,
                                     bool all_allowed, std::vector<int>& sockets) {
    // Indices come out 0-based. With 'all' they are 0..count-1, and a number n gives n-1.
    const int count = head.socket_count();
    if (text == "all" && all_allowed) {
        for (int s = 0; s < count; ++s) sockets.push_back(s);
        return std::nullopt;
    }
    // The 99 cap only bounds the parse; the real limit is the head's socket count. On a 4-socket
    // head, "5" gives "no socket '5': the head DIR has sockets 1 to 4 (or 'all')". Where 'all' is
    // not allowed, it reaches number() and fails the same way.
    auto n = number(text, 10, 99);
    if (!n || *n < 1 || static_cast<int>(*n) > count) {
        return Failure{"no socket '" + text + "': the head " + head.dir().string() + " has " +
                       (count == 1 ? "socket 1 only" : "sockets 1 to " + std::to_string(count)) +
                       (all_allowed ? " (or 'all')" : "")};
    }
    sockets.push_back(static_cast<int>(*n) - 1);
    return std::nullopt;
}

std::string socket_name(int socket) {
    return "socket " + std::to_string(socket + 1);
}

// `with_damage`: the damage too, where nothing else tells it.
std::string faults_text(const sim::Chip& chip, bool with_damage = true) {
    const sim::ChipFaults& f = chip.faults();
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (f.damaged && with_damage) add("DAMAGED");
    if (f.slow_pulses > 1) add("slow " + std::to_string(f.slow_pulses));
    for (const sim::StuckBits& s : f.stuck)
        add("stuck " + hex(s.address, 4) + ":" + hex(s.bits, 2));
    for (const sim::WeakBits& w : f.weak) add("weak " + hex(w.address, 4) + ":" + hex(w.bits, 2));
    return text;
}

// `parts` after an indent of five, as many to a line as fit in 80 columns.
void print_parts(const std::vector<std::string>& parts) {
    // The line starts with four spaces and each part adds one more, so parts begin at column five.
    // A line breaks only when it already holds a part, so a single part longer than the width is
    // still printed, alone.
    std::string line = "    ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string part = parts[i] + (i + 1 < parts.size() ? "," : "");
        if (line.size() > 4 && line.size() + 1 + part.size() > 80) {
            std::printf("%s\n", line.c_str());
            line = "    ";
        }
        line += " " + part;
    }
    std::printf("%s\n", line.c_str());
}

void show(const sim::Head& head) {
    std::printf("head %s, %d socket%s\n", head.dir().c_str(), head.socket_count(),
                head.socket_count() == 1 ? "" : "s");
    for (int s = 0; s < head.socket_count(); ++s) {
        const sim::Chip* chip = head.chip(s);
        if (!chip) {
            std::printf("  %d  empty\n", s + 1);
            continue;
        }
        const sim::ChipModel& m = chip->model();
        const std::string type = std::string(m.family) + " " + std::string(m.type);
        // A damaged chip reads 00 whatever it holds.
        const char* state = chip->damaged() ? "damaged" : chip->blank() ? "blank" : "programmed";
        std::printf("  %d  %-13s %-14s %6s  %-10s  checksum %04X\n", s + 1,
                    std::string(m.name).c_str(), type.c_str(), kilobytes(m.size).c_str(), state,
                    chip->checksum());
        // The faults and the card's stress on a line of their own: they may be many.
        std::vector<std::string> parts;
        const std::string faults = faults_text(*chip, false);
        // faults_text is split back on ", " to get parts print_parts can wrap; no single part
        // contains ", ".
        for (std::size_t from = 0; !faults.empty();) {
            const std::size_t comma = faults.find(", ", from);
            parts.push_back(faults.substr(from, comma == std::string::npos ? comma : comma - from));
            if (comma == std::string::npos) break;
            from = comma + 2;
        }
        if (chip->stress_count())
            parts.push_back("card stress " + std::to_string(chip->stress_count()));
        if (!parts.empty()) print_parts(parts);
        // A pass cut short in this socket is reported under it, as a warning that the contents may
        // be partial.
        if (const auto& cut = head.interrupted(s))
            std::printf("     %s: may be partly programmed\n", sim::describe(*cut).c_str());
    }
}

std::string duration(std::uint32_t ns) {
    // Below 1 ms the value is whole microseconds, truncated. Above that, one
    // tenth-of-a-millisecond digit is added only when there is any remainder: 2500000 gives "2.5
    // ms", 2050000 gives "2.0 ms", and 3000000 gives "3 ms".
    if (ns < 1000000) return std::to_string(ns / 1000) + " us";
    std::string text = std::to_string(ns / 1000000);
    if (ns % 1000000) text.append(".").append(std::to_string(ns / 100000 % 10));
    return text + " ms";
}

void list_models() {
    std::printf("%-13s %-7s %-7s %6s  %-7s %-6s %s\n", "model", "family", "type", "size", "package",
                "Vpp", "program pulse (shortest)");
    std::string latched;  // told under the table, which it would make too wide
    for (const sim::ChipModel& m : sim::chip_models()) {
        if (m.address_latch) latched += (latched.empty() ? "" : ", ") + std::string(m.name);
        // Starts at the largest value so that the first mode's pulse always replaces it.
        std::uint32_t shortest = UINT32_MAX;
        for (const sim::ProgramMode& mode : m.program_modes())
            shortest = std::min(shortest, mode.min_pulse_ns);
        std::printf("%-13s %-7s %-7s %6s  %-7s %-6s %s, %s\n", std::string(m.name).c_str(),
                    std::string(m.family).c_str(), std::string(m.type).c_str(),
                    kilobytes(m.size).c_str(), (std::to_string(m.pins().package) + "-pin").c_str(),
                    std::string(m.vpp_name).c_str(), std::string(m.pins().pulse_name).c_str(),
                    duration(shortest).c_str());
    }
    if (!latched.empty())
        std::printf("Address latch (the address is held from CE's falling edge): %s\n",
                    latched.c_str());
}

// The bytes of an image to load: a file, or as much of a character device (/dev/zero) as the
// largest chip holds. `stream`: a device, whose bytes beyond a chip's size are not an error.
// `size`: the file's size; of one larger than any chip only the start is read.
std::optional<Failure> read_image(const std::string& name, std::vector<std::uint8_t>& bytes,
                                  std::uint64_t& size, bool& stream) {
    // A missing file gets the short "no such file". Otherwise the message names the file's kind
    // when open_for_reading gives one, else its reason.
    const platform::OpenedFile file =
        platform::open_for_reading(name, platform::Links::Follow, true);
    if (file.fd < 0) {
        if (file.kind.empty() && file.error == ENOENT)
            return Failure{"cannot read " + name + ": no such file"};
        return Failure{"cannot read " + name + ": " +
                       (file.kind.empty() ? file.reason() : "it is " + file.reason())};
    }
    struct stat st {};
    // Only a character device counts as a stream; a fstat failure makes the source a plain file.
    stream = ::fstat(file.fd, &st) == 0 && S_ISCHR(st.st_mode);
    std::string data;
    // A file is read up to one byte more than the largest chip. A file longer than any chip is
    // then seen as such even when st_size says less.
    if (!platform::read_and_close(file.fd, data, stream ? kLargestChip : kLargestChip + 1))
        return Failure{"cannot read " + name + ": " + std::strerror(errno)};
    bytes.assign(data.begin(), data.end());
    // For a file the larger of bytes read and st_size is its size. A 3 GiB file reads only 65537
    // bytes but reports 3221225472, and that figure is compared with each chip's size.
    size = stream ? data.size()
                  : std::max<std::uint64_t>(data.size(), static_cast<std::uint64_t>(st.st_size));
    return std::nullopt;
}

// Steps run in a fixed order: the command shape, models, the head-free checks, opening the head,
// and the checks on every named socket. Only after all of them are chips changed, then the head
// saved, and only then is the report printed.
std::optional<Failure> run(const CommandLine& line) {
    const std::string command = line.words.empty() ? "show" : line.words[0];
    struct Shape {
        const char* name;
        std::size_t arguments;
        const char* usage;
    };
    static const Shape kShapes[] = {{"show", 0, "show"},
                                    {"models", 0, "models"},
                                    {"insert", 2, "insert SOCKET MODEL"},
                                    {"remove", 1, "remove SOCKET"},
                                    {"erase", 1, "erase SOCKET"},
                                    {"load", 2, "load SOCKET FILE"},
                                    {"dump", 2, "dump SOCKET FILE"},
                                    {"weaken", 2, "weaken SOCKET ADDR:BITS[,ADDR:BITS...]"}};
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes) {
        // No break: names are distinct, so at most one shape matches.
        if (command == s.name) shape = &s;
    }
    if (!shape) return usage("unknown command '" + command + "'");
    // Arguments exclude the command word, and no words at all means show with none.
    const std::size_t given = line.words.empty() ? 0 : line.words.size() - 1;
    if (given != shape->arguments) return usage(std::string("usage: eprom-sim ") + shape->usage);
    if (line.faults_given && command != "insert")
        return usage("--slow, --stuck, --weak and --damaged go with insert");

    // Listing models needs no head, so none is opened or created for it.
    if (command == "models") {
        list_models();
        return std::nullopt;
    }

    // What can be checked without the head comes first.
    const sim::ChipModel* model = nullptr;
    std::vector<std::uint8_t> file_bytes;
    std::uint64_t file_size = 0;
    bool stream = false;
    std::vector<sim::WeakBits> weakening;
    if (command == "insert") {
        std::string error;
        model = sim::find_chip_model(line.words[2], error);
        if (!model) return Failure{error};
        if (std::string why = sim::check_faults(*model, line.faults); !why.empty())
            return Failure{why};
    } else if (command == "load") {
        // The file is read before the head is opened, so a missing file leaves the head untouched,
        // neither locked nor created.
        if (auto failure = read_image(line.words[2], file_bytes, file_size, stream)) return failure;
    } else if (command == "weaken") {
        const auto weak = parse_weak(line.words[2]);
        if (!weak) return usage("weaken needs ADDR:BITS[,ADDR:BITS...] in hex, e.g. 1A3F:04");
        weakening = *weak;
    }

    std::string head_dir = line.head;
    // --head wins over a non-empty EPROM_HEAD, which wins over the default name for the chosen
    // program.
    if (head_dir.empty()) {
        const char* env = std::getenv("EPROM_HEAD");
        head_dir = env && *env ? env : (line.eprom1 ? "eprom1.head" : "eprom4.head");
    }
    std::string error;
    // Showing writes nothing: a head that cannot be written can still be shown.
    const auto access =
        command == "show" ? sim::Head::Access::ReadOnly : sim::Head::Access::ReadWrite;
    // The socket count (1 with --eprom1, else 4) goes to Head::open on every open, not only when
    // the head is created.
    std::unique_ptr<sim::Head> head = sim::Head::open(head_dir, line.eprom1 ? 1 : 4, error, access);
    if (!head) return Failure{error};
    if (command == "show") {
        show(*head);
        return std::nullopt;
    }

    std::vector<int> sockets;
    // One chip ages at a time.
    const bool all_allowed = command != "dump" && command != "weaken";
    if (auto failure = sockets_named(line.words[1], *head, all_allowed, sockets)) return failure;
    // With 'all', erase and load pass over empty sockets; failure comes only when every socket is
    // empty.
    if ((command == "erase" || command == "load") && line.words[1] == "all") {
        // 'all' means every chip; empty sockets are passed over.
        std::erase_if(sockets, [&](int s) { return !head->chip(s); });
        if (sockets.empty()) return Failure{"every socket is empty"};
    }
    // Every named socket is checked before any is changed, so one bad socket under 'all' leaves
    // all of them as they were. remove alone accepts an empty socket.
    if (command != "insert") {
        for (int s : sockets) {
            const sim::Chip* chip = head->chip(s);
            if (command != "remove" && !chip) return Failure{socket_name(s) + " is empty"};
            // A device has no size to compare, so it is cut to each chip later. A file must fit
            // every chip named: 3221225472 bytes against the 2764A's 8192 is refused here.
            if (command == "load" && !stream && file_size > chip->model().size) {
                return Failure{line.words[2] + " holds " + std::to_string(file_size) +
                               " bytes, more than the " + std::string(chip->model().name) + " in " +
                               socket_name(s) + " (" + std::to_string(chip->model().size) + ")"};
            }
            if (command == "weaken") {
                sim::ChipFaults faults;
                faults.weak = weakening;
                // The new weak bits are checked alone against the chip's model, the same check
                // insert gives its faults.
                if (std::string why = sim::check_faults(chip->model(), faults); !why.empty())
                    return Failure{socket_name(s) + ": " + why};
            }
            if (command == "load" && chip->damaged())
                return Failure{socket_name(s) + "'s " + std::string(chip->model().name) +
                               " is damaged: insert a new one"};
        }
    }

    if (command == "dump") {
        // dump never accepts 'all', so exactly one socket was named and its chip is present.
        const sim::Chip& chip = *head->chip(sockets[0]);
        const std::string& name = line.words[2];
        // Not into the head it comes from, whose files are the programs' own.
        platform::RunFiles head_files;
        head_files.add_directory("the simulated head", head->dir().string());
        // A clash with any path of the head directory refuses the dump before anything is written.
        if (const std::string clash = head_files.clash(name); !clash.empty())
            return Failure{"cannot write " + name + ": " + clash};
        // Written whole or not at all: a failure leaves FILE as it was.
        const auto bytes = chip.contents();
        platform::OutputOptions options;
        options.devices = true;
        platform::OutputRefusal refusal;
        const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!platform::write_whole_file(name, data, options, refusal))
            return Failure{"cannot write " + name + ": " + refusal.reason()};
        std::printf("%s: %s, %zu bytes written to %s\n", socket_name(sockets[0]).c_str(),
                    std::string(chip.model().name).c_str(), bytes.size(), line.words[2].c_str());
        // The dump returns before the save below: dumping changes nothing in the head.
        return std::nullopt;
    }

    std::string report;
    for (int s : sockets) {
        std::string done;
        if (command == "insert") {
            head->insert(s, std::make_unique<sim::Chip>(*model, line.faults));
            done = "blank " + std::string(model->name) + " inserted";
            if (line.faults_given) done += " (" + faults_text(*head->chip(s)) + ")";
        } else if (command == "remove") {
            head->remove(s);
            done = "empty";
        } else if (command == "erase") {
            head->chip(s)->erase();
            // Erasing or loading makes the contents whole again, so any record of an interrupted
            // pass is cleared with it.
            head->set_interrupted(s, std::nullopt);
            done = std::string(head->chip(s)->model().name) + " erased";
        } else if (command == "weaken") {
            sim::Chip& chip = *head->chip(s);
            for (const sim::WeakBits& w : weakening) chip.weaken(w);
            done = std::string(chip.model().name) + " weakened (" + faults_text(chip) + ")";
        } else {  // load
            // Each socket gets its own copy, cut to that chip's size. 65536 bytes of /dev/zero
            // into a 2764A load 8192 bytes, and the report says 8192.
            std::vector<std::uint8_t> image = file_bytes;
            if (image.size() > head->chip(s)->model().size)
                image.resize(head->chip(s)->model().size);
            head->chip(s)->load(image);
            head->set_interrupted(s, std::nullopt);
            done = std::string(head->chip(s)->model().name) + " loaded from " + line.words[2] +
                   " (" + std::to_string(image.size()) + " bytes)";
        }
        report += socket_name(s) + ": " + done + "\n";
    }
    // Changes so far are only in memory. A failed save returns before the report, so no line
    // claims work that was not kept.
    if (!head->save(error)) return Failure{"the head was not saved: " + error};
    std::fputs(report.c_str(), stdout);
    return std::nullopt;
}

}  // namespace

// Signal handling is set first, before any file can be touched. --version and --help go before any
// command runs, and help wins over a parse error seen with it. A success still ends with status 1
// when standard output could not be written.
int main(int argc, char** argv) {
    // A signal removes a file half written (a dump, a head being created or saved) and ends the
    // tool; a file-size limit fails the write, which is reported.
    platform::end_on_signals();
    if (eprom::answer_version(argc, argv, "eprom-sim"))
        return platform::standard_output_ok("eprom-sim") ? 0 : kFailed;
    CommandLine line;
    bool help = false;
    std::optional<Failure> failure = parse(argc, argv, line, help);
    if (help) {
        std::fputs(kUsage, stdout);
        return platform::standard_output_ok("eprom-sim") ? 0 : kFailed;
    }
    if (!failure) failure = run(line);
    if (failure) {
        std::fprintf(stderr, "eprom-sim: %s\n", failure->message.c_str());
        return failure->status;
    }
    return platform::standard_output_ok("eprom-sim") ? 0 : kFailed;
}
