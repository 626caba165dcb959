/*
 * Runs either model's program. It answers the version and --help, starts the signal watcher, reads
 * the settings and opens the card backend behind guarded ports, then opens the terminal. After
 * that it builds the Programmer and runs start-up, the menu loop and quit. Refusals before the
 * screen is touched go to stderr with status 1. On the way out the head is saved and the terminal
 * restored.
 */
#include "control/core/main/control_program.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "control/card/card.h"
#include "control/core/main/card_backend.h"
#include "control/core/main/commands/command_line.h"
#include "control/core/main_menu.h"
#include "control/core/settings_file.h"
#include "eprom_version.h"
#include "platform/command_interpreter/dir_interpreter.h"
#include "platform/guarded_port_io.h"
#include "platform/printer.h"
#include "platform/program_launcher.h"
#include "platform/signal_watcher.h"
#include "platform/terminal/terminal.h"

namespace control {

namespace {

void print_usage(Model model) {
    std::string name(program_name(model));
    std::printf(
        "Usage: %s [COMMAND [OPTIONS] [FILE]]\n"
        "The EPROM programmer control program (%s model). With no\n"
        "arguments it is a full-screen program; the settings live in %s in the\n"
        "current directory.\n"
        "%s"
        "Environment (the full screen and the commands):\n"
        "  EPROM_CARD=sim|ports   the simulated card and head (default) or a real card\n"
        "                         through I/O ports (Linux on x86, needs root)\n"
        "  EPROM_HEAD=DIR         directory of the simulated head (default %s.head)\n"
        "  EPROM_SIM_TIME=virtual|real\n"
        "                         simulated time runs as fast as possible (default) or in\n"
        "                         real time\n"
        "  EPROM_PRINTER=FILE     where the editor's printer listing goes (default: lpr\n"
        "                         when available, else the file PRN)\n"
        "  EPROM_TRACE=FILE       write the card's signals to FILE as a VCD trace\n"
        "  EPROM_TRACE_ZONE=START-END\n"
        "                         trace only those device addresses (hexadecimal)\n",
        name.c_str(), model == Model::Four ? "four-socket TP-404GS" : "one-socket TP-101GS",
        std::string(settings_file_name(model)).c_str(), command_usage(model).c_str(),
        name.c_str());
}

}  // namespace

int run_control_program(Model model, int argc, char** argv) {
    // The version request is answered before --help is looked for.
    if (eprom::answer_version(argc, argv, std::string(program_name(model)).c_str())) return 0;
    // --help anywhere among the arguments prints the usage and does nothing else.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            print_usage(model);
            return 0;
        }
    }
    const std::string name(program_name(model));

    // Ctrl-C, SIGTERM and SIGHUP: card at rest, head saved, terminal restored, then out. The
    // watcher comes first so that every later thread inherits its signal mask; it acts only
    // once the card is reachable.
    std::unique_ptr<CardBackend> backend;
    // These are declared before the watcher because its handler captures them by reference and
    // sees them filled in later.
    std::unique_ptr<platform::GuardedPortIo> guarded;
    CardPorts ports;
    std::atomic<bool> card_reachable{false};
    // The handler leaves with status 128 plus the signal number, so Ctrl-C (signal 2) gives 130.
    // _exit runs no destructors, which is why the save and restore are done here.
    platform::SignalWatcher signals([&](int signal_number) {
        // This acquire pairs with the release store below, so guarded and ports are fully set
        // before the handler uses them.
        if (card_reachable.load(std::memory_order_acquire)) {
            seize_card_at_rest(*guarded, ports, [&] { backend->save(); });
        }
        platform::Terminal::emergency_restore();
        _exit(128 + signal_number);
    });

    // Everything that can refuse comes before the screen is touched.
    Settings early;
    // The settings are read here only for the I/O base the backend and ports need.
    read_settings_file(std::string(settings_file_name(model)), early);
    ports = card_ports_for(early.io_base);

    std::string error;
    backend = open_card_backend(model, early.io_base, error);
    if (!backend) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    guarded = std::make_unique<platform::GuardedPortIo>(*backend->ports, early.io_base);
    // The card is marked reachable only once the guarded ports exist.
    card_reachable.store(true, std::memory_order_release);

    platform::Screen screen;
    platform::DirInterpreter command_interpreter;
    platform::SystemPrinter printer(
        platform::choose_printer_target(std::getenv("EPROM_PRINTER"), std::getenv("PATH")));

    std::unique_ptr<platform::Terminal> terminal = platform::Terminal::open(screen, error);
    if (!terminal) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    platform::PosixProgramLauncher launcher(*terminal);
    platform::Platform machine{screen, *terminal, *backend->clock, *guarded,
                               command_interpreter, launcher, printer};
    machine.sockets = backend->sockets;
    // Pauses for the operator to read last as long as they say, whatever the card's clock.
    platform::RealBiosClock operator_clock;
    // Operator pauses run on the real clock even when the card runs on virtual time.
    machine.operator_clock = &operator_clock;

    std::unique_ptr<Programmer> programmer;
    // The buffer allocation inside Programmer can throw. The terminal is restored first so the
    // message appears on a normal screen.
    try {
        programmer = std::make_unique<Programmer>(machine, model);
    } catch (const std::bad_alloc&) {
        terminal->restore();
        std::printf("\nmemory size not enough\n");
        return 1;
    }

    start_up(*programmer);
    run_menu_loop(*programmer);
    bool saved = quit(*programmer);
    // errno is kept straight after quit, because saving the head and restoring the terminal may
    // change it before it is reported.
    int saved_errno = errno;
    // The head is saved and the terminal restored even when the settings write failed; the exit
    // status stays 0 in that case.
    backend->save();
    terminal->restore();
    if (!saved) {
        std::fprintf(stderr, "%s: the settings could not be written to %s: %s\n", name.c_str(),
                     std::string(settings_file_name(model)).c_str(), std::strerror(saved_errno));
    }
    return 0;
}

}  // namespace control
