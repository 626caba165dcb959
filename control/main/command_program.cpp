#include "control/main/command_program.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "control/card/card.h"
#include "control/commands/command_runner.h"
#include "control/core/settings_file.h"
#include "control/main/card_backend.h"
#include "control/main/control_program.h"
#include "control/main/pass_keeper.h"
#include "control/screen/main_menu.h"
#include "platform/command_interpreter/dir_interpreter.h"
#include "platform/guarded_port_io.h"
#include "platform/idle_services.h"
#include "platform/signal_watcher.h"

namespace control {

namespace {

int run_command_program(Model model, const CommandLine& line) {
    const std::string name(program_name(model));
    if (line.command == Command::devices) return list_devices(line, stdout);

    // A reader that goes away (eprom4 compare ... | head) must not end the program in the middle
    // of a pass with the card powered: writes then fail instead, and the pass runs to its end.
    std::signal(SIGPIPE, SIG_IGN);
    ProgressBar bar(stderr);
    CommandStreams io{stdout, stderr, isatty(STDERR_FILENO) ? &bar : nullptr};

    // Ctrl-C, SIGTERM and SIGHUP: card at rest and head saved, as in the full-screen program.
    std::unique_ptr<CardBackend> backend;
    std::unique_ptr<platform::GuardedPortIo> guarded;
    CardPorts ports;
    std::atomic<bool> card_reachable{false};
    platform::SignalWatcher signals([&](int signal_number) {
        const bool at_rest = card_reachable.load(std::memory_order_acquire);
        if (at_rest) seize_card_at_rest(*guarded, ports, [&] { backend->save(); });
        // Below the progress bar's line, if one is drawn.
        const std::string note = (io.progress ? "\n" : "") + name + ": interrupted" +
                                 (at_rest ? ", the card is at rest\n" : "\n");
        (void)!::write(STDERR_FILENO, note.data(), note.size());
        _exit(128 + signal_number);
    });

    Settings early;
    read_settings_file(std::string(settings_file_name(model)), early);
    ports = card_ports_for(early.io_base);
    std::string error;
    backend = open_card_backend(model, early.io_base, error);
    if (!backend) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return kExitUnusable;
    }
    guarded = std::make_unique<platform::GuardedPortIo>(*backend->ports, early.io_base);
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
    std::unique_ptr<Programmer> programmer;
    try {
        programmer = std::make_unique<Programmer>(machine, model);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: memory size not enough\n", name.c_str());
        return kExitUnusable;
    }
    start_up(*programmer);
    const int status = run_command(*programmer, line, io);
    card_init(programmer->card);
    backend->save();
    if (backend->head && !backend->head->save_error().empty()) {
        // The chips kept in the head are not those the results say.
        std::fprintf(stderr, "%s: the simulated head was not saved: %s\n", name.c_str(),
                     backend->head->save_error().c_str());
        return kExitUnusable;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: the results could not be written to standard output\n",
                     name.c_str());
        return kExitUnusable;
    }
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
    if (!parsed.line) return usage_error(model, parsed.error, stderr);
    return run_command_program(model, *parsed.line);
}

}  // namespace control
