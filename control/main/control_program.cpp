#include "control/main/control_program.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/card/card.h"
#include "control/commands/command_line.h"
#include "control/core/settings_file.h"
#include "control/main/card_backend.h"
#include "control/main/crash_rest.h"
#include "control/main/pass_keeper.h"
#include "control/screen/main_menu.h"
#include "eprom_version.h"
#include "platform/command_interpreter/dir_interpreter.h"
#include "platform/files/ending_signals.h"
#include "platform/files/standard_output.h"
#include "platform/files/unfinished_files.h"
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
        "                         through I/O ports (Linux on x86, needs root; the I/O\n"
        "                         base in the settings file must be one the card can be\n"
        "                         set to: 0x200 to 0x3F8, a multiple of 8)\n"
        "  EPROM_HEAD=DIR         directory of the simulated head (default %s.head)\n"
        "  EPROM_SIM_TIME=virtual|real\n"
        "                         simulated time runs as fast as possible (default) or in\n"
        "                         real time\n"
        "  EPROM_PRINTER=FILE     where the editor's printer listing goes (default: lpr\n"
        "                         when available, else the file PRN)\n"
        "  EPROM_TRACE=FILE       write the card's signals to FILE as a VCD trace\n"
        "  EPROM_TRACE_ZONE=START-END\n"
        "                         trace only those device addresses (hexadecimal)\n"
        "  EPROM_LOG=FILE         append a JSON line for every device pass to FILE\n"
        "  EPROM_SIM_SEED=N       the simulated chips' weak bits read alike in every run\n"
        "                         with the same N\n",
        name.c_str(), model == Model::Four ? "four-socket TP-404GS" : "one-socket TP-101GS",
        std::string(settings_file_name(model)).c_str(), command_usage(model).c_str(),
        name.c_str());
}

// A line on standard error from the signal thread, which must not wait for stdio's lock.
void write_error_line(const std::string& text) {
    const std::string line = text + "\n";
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

// Before the main screen: the programming passes that the last run left cut short, once.
void show_interrupted_passes(Programmer& p, const std::vector<std::string>& lines) {
    Console& c = p.console;
    clear_screen(c);
    print(c, "A programming pass was interrupted when the program last ended:\n\n");
    for (const std::string& line : lines) print(c, "  %s\n", line);
    print(c, "\nThe chips may be partly programmed: program them again or erase them.\n");
    print(c, "eprom-sim show lists them until a programming pass over them completes.\n\n");
    print(c, "Press any key to continue");
    wait_any_key(c);
}

}  // namespace

int run_control_program(Model model, int argc, char** argv) {
    const std::string name(program_name(model));
    if (eprom::answer_version(argc, argv, name.c_str()))
        return platform::standard_output_ok(name.c_str()) ? 0 : 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            print_usage(model);
            return platform::standard_output_ok(name.c_str()) ? 0 : 1;
        }
    }

    // Every signal that would end the program (Ctrl-C, Ctrl-\, SIGTERM, SIGHUP, SIGUSR1, ...):
    // card at rest, head saved (a pass cut short recorded in it), signal trace put in place,
    // files half written removed, a program started from the editor ended, terminal restored,
    // then out with 128 + the signal. The watcher comes first so that every later thread
    // inherits its signal mask; it acts on the card only once the card is reachable.
    std::unique_ptr<platform::RunLog> run_log;
    std::atomic<platform::RunLog*> log_on_signal{nullptr};
    std::unique_ptr<CardBackend> backend;
    std::unique_ptr<platform::GuardedPortIo> guarded;
    CardPorts ports;
    std::atomic<bool> card_reachable{false};
    platform::SignalWatcher signals([&](int signal_number) {
        std::string not_saved;
        if (card_reachable.load(std::memory_order_acquire)) {
            seize_card_at_rest(*guarded, ports, [&] {
                backend->save();  // the head, and the signal trace written out
                if (backend->head) not_saved = backend->head->save_error();
            });
        }
        // The pass under way, if any, goes to the run log as interrupted.
        if (platform::RunLog* log = log_on_signal.load()) log->interrupted(signal_number);
        platform::end_file_writing();
        platform::end_started_program();
        platform::Terminal::emergency_restore();
        if (!not_saved.empty())
            write_error_line(name + ": the simulated head was not saved: " + not_saved);
        _exit(128 + signal_number);
    });
    // A file grown past the size limit, or a pipe whose reader has gone, fails its write, which
    // is reported, instead of ending the program on the spot.
    platform::ignore_write_signals(true);

    // Everything that can refuse comes before the screen is touched.
    Settings early;
    if (std::string refused = read_settings_file(std::string(settings_file_name(model)), early);
        !refused.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), refused.c_str());
        return 1;
    }
    ports = card_ports_for(early.io_base);

    // The files of the run, which no output may be: the trace and the printer are checked
    // here, a save (key 3) when it is asked for.
    platform::RunFiles run_files;
    std::string error = gather_run_files(model, std::string(settings_file_name(model)), run_files);
    const platform::PrinterTarget printer_target =
        platform::choose_printer_target(std::getenv("EPROM_PRINTER"), std::getenv("PATH"));
    if (error.empty()) error = check_run_log(run_log_path(), "", run_files);
    if (error.empty() && printer_target.kind == platform::PrinterTarget::Kind::File) {
        if (const std::string clash = run_files.clash(printer_target.path); !clash.empty())
            error = "the printer " + printer_target.path + " cannot be written: " + clash;
    }
    if (error.empty() && !run_log_path().empty()) {
        run_log = platform::RunLog::open(run_log_path(), error);
        if (!run_log) error = "the run log cannot be written: " + error;
        log_on_signal.store(run_log.get());
    }
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }

    backend = open_card_backend(model, early.io_base, error);
    if (!backend) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    guarded = std::make_unique<platform::GuardedPortIo>(*backend->ports, early.io_base);
    std::optional<CrashRest> crash_rest;
    if (backend->signal_safe_ports) crash_rest.emplace(*backend->signal_safe_ports, *guarded, ports);
    card_reachable.store(true, std::memory_order_release);

    platform::Screen screen;
    platform::DirInterpreter command_interpreter;
    platform::SystemPrinter printer(printer_target);

    std::unique_ptr<platform::Terminal> terminal = platform::Terminal::open(screen, error);
    if (!terminal) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    platform::PosixProgramLauncher launcher(*terminal);
    PassKeeper pass_keeper(backend->head, *terminal);
    platform::Platform machine{screen, *terminal, *backend->clock, *guarded,
                               command_interpreter, launcher, printer, &pass_keeper};
    machine.sockets = backend->sockets;
    machine.run_files = &run_files;
    machine.run_log = run_log.get();
    // Pauses for the operator to read last as long as they say, whatever the card's clock.
    platform::RealBiosClock operator_clock;
    machine.operator_clock = &operator_clock;

    std::unique_ptr<Programmer> programmer;
    try {
        programmer = std::make_unique<Programmer>(machine, model);
    } catch (const std::bad_alloc&) {
        terminal->restore();
        std::printf("\nmemory size not enough\n");
        return 1;
    }

    start_up(*programmer);
    if (backend->head) {
        const std::vector<std::string> cut_short = backend->head->tell_interrupted_passes();
        if (!cut_short.empty()) show_interrupted_passes(*programmer, cut_short);
    }
    run_menu_loop(*programmer);
    bool saved = quit(*programmer);
    int saved_errno = errno;
    const bool head_saved = !backend->head || backend->head->save();
    terminal->restore();
    if (!saved) {
        std::fprintf(stderr, "%s: the settings could not be written to %s: %s\n", name.c_str(),
                     std::string(settings_file_name(model)).c_str(), std::strerror(saved_errno));
    }
    if (!head_saved) {
        // The chips kept in the head are not those the operations reported.
        std::fprintf(stderr, "%s: the simulated head was not saved: %s\n", name.c_str(),
                     backend->head->save_error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace control
