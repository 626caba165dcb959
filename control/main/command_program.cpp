#include "control/main/command_program.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/card/card.h"
#include "control/commands/command_runner.h"
#include "control/core/settings_file.h"
#include "control/main/card_backend.h"
#include "control/main/control_program.h"
#include "control/main/crash_rest.h"
#include "control/main/pass_keeper.h"
#include "control/screen/main_menu.h"
#include "platform/command_interpreter/dir_interpreter.h"
#include "platform/files/ending_signals.h"
#include "platform/files/standard_output.h"
#include "platform/files/unfinished_files.h"
#include "platform/guarded_port_io.h"
#include "platform/idle_services.h"
#include "platform/signal_watcher.h"

namespace control {

namespace {

// A command's FILE against the files of the run: read's output must be none of them; the file
// to program, verify or compare must not be the trace, which would be written over it.
std::string check_command_file(const CommandLine& line, const platform::RunFiles& run_files) {
    if (line.file.empty()) return "";
    std::string clash;
    if (line.command == Command::read) {
        clash = run_files.clash(line.file);
    } else if (const std::string trace = signal_trace_path(); !trace.empty()) {
        platform::RunFiles trace_only;
        trace_only.add_file("the signal trace", trace);
        clash = trace_only.clash(line.file);
    }
    return clash.empty() ? "" : line.file + ": " + clash;
}

// The passes that earlier runs left cut short, once each, as the head keeps them until a
// programming pass over their chips completes.
std::vector<std::string> interrupted_passes(sim::HeadedCard* card) {
    std::vector<std::string> lines;
    if (!card) return lines;
    const sim::Head& head = card->head();
    for (int socket = 0; socket < head.socket_count(); ++socket) {
        const std::optional<sim::InterruptedPass>& cut = head.interrupted(socket);
        if (!cut) continue;
        const std::string line = sim::describe(*cut);
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
    }
    return lines;
}

int run_command_program(Model model, const CommandLine& line) {
    const std::string name(program_name(model));
    if (line.command == Command::devices) {
        const int status = list_devices(line, stdout);
        return platform::standard_output_ok(name.c_str()) ? status : kExitUnusable;
    }

    // A reader that goes away (eprom4 compare ... | head) must not end the program in the middle
    // of a pass with the card powered: writes then fail instead, and the pass runs to its end.
    // So does a file grown past the size limit.
    platform::ignore_write_signals(true);
    ProgressBar bar(stderr);
    EndClaim end;
    CommandStreams io{stdout, stderr, isatty(STDERR_FILENO) ? &bar : nullptr, &end};

    // Every signal that would end the program: card at rest, head saved, trace put in place and
    // files half written removed, as in the full-screen program; then what the command has to
    // say last (its JSON object) and the line that says it was interrupted.
    std::unique_ptr<platform::RunLog> run_log;
    std::atomic<platform::RunLog*> log_on_signal{nullptr};
    std::unique_ptr<CardBackend> backend;
    std::unique_ptr<platform::GuardedPortIo> guarded;
    CardPorts ports;
    std::atomic<bool> card_reachable{false};
    platform::SignalWatcher signals([&](int signal_number) {
        // A result already being written ends the program with its own status.
        if (int status = 0; !end.claim_for_signal(status)) _exit(status);
        const bool at_rest = card_reachable.load(std::memory_order_acquire);
        if (at_rest) seize_card_at_rest(*guarded, ports, [&] { backend->save(); });
        // The pass under way goes to the run log as interrupted, once the card is at rest.
        if (platform::RunLog* log = log_on_signal.load()) log->interrupted(signal_number);
        platform::end_file_writing();
        // Below the progress bar's line, if one is drawn.
        const std::string note = (io.progress ? "\n" : "") + name + ": interrupted" +
                                 (at_rest ? ", the card is at rest\n" : "\n");
        (void)!::write(STDERR_FILENO, note.data(), note.size());
        if (line.json) {
            const std::string object = interrupted_json(model, line, signal_number, at_rest);
            (void)!::write(STDOUT_FILENO, object.data(), object.size());
        }
        _exit(128 + signal_number);
    });

    CommandSurroundings around;
    if (const std::optional<int> refused = check_settings_file(model, line, io, around))
        return *refused;
    Settings early;
    read_settings_file(std::string(settings_file_name(model)), early);
    ports = card_ports_for(early.io_base);
    // An output that is a file of the run (read's FILE, the trace) is refused before anything
    // is written: FILE read into the head, a trace over the file to program.
    platform::RunFiles run_files;
    std::string error = gather_run_files(model, std::string(settings_file_name(model)), run_files);
    const std::string log_path = line.log.empty() ? run_log_path() : line.log;
    if (error.empty()) error = check_run_log(log_path, line.file, run_files);
    if (error.empty()) error = check_command_file(line, run_files);
    if (!error.empty()) return refuse_command(model, line, kExitUnusable, error, io);
    if (!log_path.empty()) {
        run_log = platform::RunLog::open(log_path, error);
        if (!run_log)
            return refuse_command(model, line, kExitUnusable,
                                  "the run log cannot be written: " + error, io);
        log_on_signal.store(run_log.get());
    }
    backend = open_card_backend(model, early.io_base, error);
    if (!backend) return refuse_command(model, line, kExitUnusable, error, io);
    guarded = std::make_unique<platform::GuardedPortIo>(*backend->ports, early.io_base);
    std::optional<CrashRest> crash_rest;
    if (backend->signal_safe_ports) crash_rest.emplace(*backend->signal_safe_ports, *guarded, ports);
    card_reachable.store(true, std::memory_order_release);

    platform::Screen screen;
    platform::IdleKeyboard keyboard;
    platform::DirInterpreter command_interpreter;
    platform::IdleLauncher launcher;
    platform::IdlePrinter printer;
    // Ctrl-Z waits for the end of a pass, and a pass cut short is recorded in the head, as in the
    // full-screen program.
    platform::IdleTerminal no_terminal;
    PassKeeper pass_keeper(backend->head, no_terminal);
    platform::Platform machine{screen,   keyboard, *backend->clock, *guarded, command_interpreter,
                               launcher, printer,  &pass_keeper};
    machine.run_files = &run_files;
    machine.sockets = backend->sockets;
    machine.run_log = run_log.get();
    std::unique_ptr<Programmer> programmer;
    try {
        programmer = std::make_unique<Programmer>(machine, model);
    } catch (const std::bad_alloc&) {
        return refuse_command(model, line, kExitUnusable, "memory size not enough", io);
    }
    start_up(*programmer);
    around.interrupted_passes = interrupted_passes(backend->head);
    // The chips kept in the head must be those the results tell of.
    around.put_away = [&] {
        card_init(programmer->card);
        backend->save();
        return backend->head ? backend->head->save_error() : std::string();
    };
    const int status = run_command(*programmer, line, io, around);
    card_init(programmer->card);
    backend->save();
    if (!platform::standard_output_ok(name.c_str())) return kExitUnusable;
    return status;
}

}  // namespace

int run_eprom(Model model, int argc, char** argv) {
    // No argument, --help (anywhere) and --version belong to the full-screen program's start.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--version" ||
        std::find(args.begin(), args.end(), "--help") != args.end())
        return run_control_program(model, argc, argv);
    const ParsedCommandLine parsed = parse_command_line(model, args);
    if (!parsed.line) return command_line_error(model, args, parsed.error, stdout, stderr);
    return run_command_program(model, *parsed.line);
}

}  // namespace control
