/*
 * Builds the card backend from environment variables: EPROM_CARD chooses real ports or a simulated
 * card with its head, EPROM_SIM_TIME the simulated card's clock, EPROM_SIM_SEED its weak bits, and
 * EPROM_HEAD the head directory. EPROM_TRACE and EPROM_TRACE_ZONE ask for a signal trace, which is
 * started last. It wraps the real card's ports or watches the simulated card's pins. It is closed
 * both by the backend's save and by TraceFile's destructor. The run's own files are registered
 * with RunFiles so that the run log, the trace and later saves are refused those names.
 */
#include "control/main/card_backend.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "control/card/port_trace.h"
#include "platform/linux_port_io.h"
#include "platform/trace_zone.h"
#include "platform/vcd_writer.h"
#include "sim/head/headed_card.h"
#include "sim/trace/pin_trace.h"

namespace control {

namespace {

// An unset variable and one set to the empty text both give the fallback, so "EPROM_CARD=" means
// "sim".
std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// 1 gives "1 socket", 2 gives "2 sockets".
std::string sockets(int count) {
    return std::to_string(count) + (count == 1 ? " socket" : " sockets");
}

// The signal trace of a run: the file is put in place when the program is done with the card,
// and a trace that could not be written whole (a full disk) is reported then.
class TraceFile {
  public:
    TraceFile(Model model, platform::BiosClock& clock, platform::VcdWriter& vcd,
              std::unique_ptr<sim::PinTrace> pins)
        : model_(model), clock_(clock), vcd_(vcd), pins_(std::move(pins)) {}
    // Runs when the last holder of the backend's trace pointer lets it go; a failed close is
    // reported on standard error with the program name, the path and the writer's error.
    ~TraceFile() {
        if (!vcd_.close(clock_.now_ns())) {
            std::fprintf(stderr, "%s: the signal trace %s was not written: %s\n",
                         std::string(program_name(model_)).c_str(), vcd_.path().c_str(),
                         vcd_.error().c_str());
        }
    }

  private:
    Model model_;
    platform::BiosClock& clock_;
    platform::VcdWriter& vcd_;
    // Owned here so that the pin observer lives exactly as long as the trace object.
    std::unique_ptr<sim::PinTrace> pins_;  // the simulated card's observer, if that is the card
};

struct TraceRequest {
    std::string path;  // empty: no trace
    std::optional<platform::TraceZone> zone;
};

// False only when EPROM_TRACE_ZONE is set and cannot be parsed; the zone is read even when no
// trace path is given.
bool read_trace_request(TraceRequest& request, std::string& error) {
    request.path = env_or("EPROM_TRACE", "");
    const std::string zone = env_or("EPROM_TRACE_ZONE", "");
    if (zone.empty()) return true;
    request.zone = platform::parse_trace_zone(zone, error);
    return request.zone.has_value();
}

// Opens the trace file last of all, once nothing else can refuse. On the simulated card the
// trace watches the pins; on a real card it decodes the program's port writes.
bool start_trace(Model model, std::uint16_t io_base, const TraceRequest& request,
                 sim::SimulatedCard* card, CardBackend& backend, std::string& error) {
    if (request.path.empty()) return true;
    std::unique_ptr<platform::VcdWriter> vcd = platform::VcdWriter::create(request.path, error);
    if (!vcd) return false;
    const std::string name(program_name(model));
    // The raw pointer is taken before the writer is moved into PinTrace or PortTrace, so TraceFile
    // and the save wrapper can still reach it.
    platform::VcdWriter* file = vcd.get();
    std::unique_ptr<sim::PinTrace> pins;
    if (card) {
        pins = std::make_unique<sim::PinTrace>(*card, std::move(vcd), request.zone,
                                               backend.clock->now_ns(),
                                               name + ", simulated card and head");
    } else {
        // PortTrace takes over the existing ports and becomes the backend's ports, so every port
        // write passes through it on its way to the card.
        backend.ports = std::make_unique<PortTrace>(
            std::move(backend.ports), *backend.clock, io_base, std::move(vcd), request.zone,
            name + ", real card: what the program drove, decoded from its port writes");
    }
    backend.trace = std::make_shared<TraceFile>(model, *backend.clock, *file, std::move(pins));
    platform::BiosClock* clock = backend.clock.get();
    // The new save runs the previous one (the head's save, or nothing) and then closes the trace
    // at the clock's current time.
    backend.save = [save = std::move(backend.save), file, clock] {
        save();
        file->close(clock->now_ns());
    };
    return true;
}

// Without EPROM_HEAD the head lives in "<program name>.head".
std::string head_directory(Model model) {
    return env_or("EPROM_HEAD", (std::string(program_name(model)) + ".head").c_str());
}

}  // namespace

std::string signal_trace_path() { return env_or("EPROM_TRACE", ""); }

std::string run_log_path() { return env_or("EPROM_LOG", ""); }

// Empty when there is no log or it was accepted; the log is registered only after it clashes with
// nothing, including the command's FILE, so later checks see it.
std::string check_run_log(const std::string& path, const std::string& file,
                          platform::RunFiles& files) {
    if (path.empty()) return "";
    std::string clash = files.clash(path);
    if (clash.empty() && !file.empty()) {
        // Appending to the file a command reads or writes would spoil it.
        platform::RunFiles command_file;
        command_file.add_file("the command's FILE", file);
        clash = command_file.clash(path);
    }
    if (!clash.empty()) return "the run log " + path + " cannot be written: " + clash;
    files.add_file("the run log", path);
    return "";
}

std::string gather_run_files(Model model, const std::string& settings, platform::RunFiles& files) {
    files.add_file("the settings file", settings);
    // The head directory is claimed only for the simulated card, matching open_card_backend's
    // default of "sim".
    if (env_or("EPROM_CARD", "sim") == "sim")
        files.add_directory("the simulated head", head_directory(model));
    const std::string trace = signal_trace_path();
    if (trace.empty()) return "";
    // The trace is checked against the settings file and head directory before it is itself
    // registered.
    if (const std::string clash = files.clash(trace); !clash.empty())
        return "the signal trace " + trace + " cannot be written: " + clash;
    files.add_file("the signal trace", trace);
    return "";
}

std::unique_ptr<CardBackend> open_card_backend(Model model, std::uint16_t io_base,
                                               std::string& error) {
    std::string card = env_or("EPROM_CARD", "sim");
    std::string time = env_or("EPROM_SIM_TIME", "virtual");
    auto backend = std::make_unique<CardBackend>();
    // A no-op save, so that callers and start_trace's wrapper can always call save.
    backend->save = [] {};
    TraceRequest trace;
    // The trace zone is parsed before any card is opened, so a bad zone fails without touching
    // ports or the head.
    if (!read_trace_request(trace, error)) return nullptr;

    if (card == "ports") {
        using platform::LinuxPortIo;
        if (!LinuxPortIo::card_base(io_base)) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "the I/O base 0x%X is not one the card can be set to (0x%X to 0x%X, a "
                          "multiple of 8): correct line 1 of %s",
                          io_base, LinuxPortIo::kLowestBase, LinuxPortIo::kHighestBase,
                          std::string(settings_file_name(model)).c_str());
            error = text;
            return nullptr;
        }
        auto io = LinuxPortIo::open(io_base, error);
        if (!io) return nullptr;
        // This raw pointer stays on the bare port object even when a trace later wraps the
        // backend's ports.
        backend->signal_safe_ports = io.get();
        // A real card always uses the real clock; EPROM_SIM_TIME is not read on this path.
        backend->clock = std::make_unique<platform::RealBiosClock>();
        backend->ports = std::move(io);
        if (!start_trace(model, io_base, trace, nullptr, *backend, error)) return nullptr;
        return backend;
    }
    if (card != "sim") {
        error = "EPROM_CARD must be 'sim' or 'ports', not '" + card + "'";
        return nullptr;
    }
    if (time == "virtual") {
        backend->clock = std::make_unique<platform::VirtualBiosClock>();
    } else if (time == "real") {
        backend->clock = std::make_unique<platform::RealBiosClock>();
    } else {
        error = "EPROM_SIM_TIME must be 'virtual' or 'real', not '" + time + "'";
        return nullptr;
    }
    // Weak bits that read alike from run to run, for tests that must repeat.
    const std::string seed_text = env_or("EPROM_SIM_SEED", "");
    std::uint64_t seed = 0;
    if (!seed_text.empty()) {
        const char* end = seed_text.data() + seed_text.size();
        const auto [stop, ec] = std::from_chars(seed_text.data(), end, seed);
        // "12x" stops before the x, so stop differs from end and the seed is refused.
        if (ec != std::errc() || stop != end) {
            error = "EPROM_SIM_SEED must be a decimal number, not '" + seed_text + "'";
            return nullptr;
        }
    }
    const std::string head_dir = head_directory(model);
    std::unique_ptr<sim::Head> head = sim::Head::open(head_dir, socket_count(model), error);
    if (!head) return nullptr;
    // Weak bits are seeded only when EPROM_SIM_SEED was given.
    if (!seed_text.empty()) head->seed_weak_bits(seed);
    // The directory may already hold a head of another size, for example "has 1 socket where the
    // model has 2 sockets".
    if (head->socket_count() != socket_count(model)) {
        error = "the simulated head " + head_dir + " has " + sockets(head->socket_count()) +
                " where " + std::string(program_name(model)) + " has " +
                sockets(socket_count(model)) + " (set EPROM_HEAD to another directory)";
        return nullptr;
    }
    auto headed = std::make_unique<sim::HeadedCard>(*backend->clock, io_base, std::move(head));
    // These raw pointers point into the HeadedCard, which the backend's ports own from the next
    // lines on.
    backend->head = headed.get();
    backend->save = [headed = headed.get()] { headed->save(); };
    backend->sockets = &headed->card();
    sim::SimulatedCard& simulated = headed->card();
    backend->ports = std::move(headed);
    // Started only after clock, ports and save exist, since the trace reads the clock and wraps
    // save.
    if (!start_trace(model, io_base, trace, &simulated, *backend, error)) return nullptr;
    return backend;
}

}  // namespace control
