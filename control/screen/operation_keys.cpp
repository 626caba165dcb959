#include "control/screen/operation_keys.h"

#include <string_view>

#include "control/catalogue/device_lookup.h"
#include "control/catalogue/sub_menu_window.h"
#include "control/ops/device_pass.h"
#include "control/ops/blank_verify.h"
#include "control/ops/master_socket.h"
#include "control/ops/pass_log.h"
#include "control/ops/programming.h"
#include "control/screen/operation_screen.h"
#include "control/screen/screen_report.h"

namespace control {

namespace {

constexpr std::string_view kProgramPrompt = "Ready to program (Y/<CR>)?";
// The read and the compare keep the rows below their progress free for the list's heading.
constexpr int kMasterProgressBottom = 16;
// The notes before a programming run: below the result lines of three sockets (a chip outside
// the working sockets needs fewer than four of them), and clear of the rows where a head that
// was not saved is told.
constexpr int kOutsideNoteRow = 18;  // and the row below it
constexpr int kAlgorithmNoteRow = 22;

// What the operator must know before programming: an algorithm the chips are not made for,
// and, where the head can tell, chips outside the working sockets, which get the pulses too.
// Drawn again before each prompt, as a run clears them.
void show_program_notes(Programmer& p) {
    Console& c = p.console;
    const DeviceType& type = current_type(p.settings);
    clear_window(c, kAlgorithmNoteRow, kSubMenuTextColumn, kAlgorithmNoteRow, kOperationTextRight);
    if (!made_for(type, current_algorithm(p.settings)))
        print_at(c, kAlgorithmNoteRow, kSubMenuTextColumn, "%s is made for %s", type.name,
                 made_for_names(type, "/"));

    const platform::SocketOccupancy* sockets = p.platform.sockets;
    const int working = static_cast<int>(working_sockets(p));
    if (!sockets || working >= socket_count(p.model)) return;
    std::string outside;
    int count = 0;
    for (int s = working; s < socket_count(p.model); ++s) {
        if (!sockets->holds_chip(s)) continue;
        outside += format(count++ ? " #%d" : "#%d", s + 1);
    }
    clear_window(c, kOutsideNoteRow, kSubMenuTextColumn, kOutsideNoteRow + 1, kOperationTextRight);
    if (count == 0) return;
    print_at(c, kOutsideNoteRow, kSubMenuTextColumn, "%s %s outside the working", outside,
             count == 1 ? "holds a chip" : "hold chips");
    print_at(c, kOutsideNoteRow + 1, kSubMenuTextColumn, "sockets: %s the pulses too",
             count == 1 ? "it gets" : "they get");
}

bool confirm_programming(Programmer& p) {
    show_program_notes(p);
    return confirm_operation(p.console, kProgramPrompt) != 0;
}

// The run log (EPROM_LOG) gets each run's line once the window shows its outcome; the window
// tells when it could not.
void log_run(LoggedPass& logged) { logged.finish(logged.outcome_status()); }

struct CheckScreen {
    std::string_view title;
    std::string_view prompt;
    std::string_view operation;
    int (*run)(Programmer&, OperationReport&);
};

void run_check_screen(Programmer& p, const CheckScreen& screen) {
    Console& c = p.console;
    open_sub_menu(c, screen.title);
    ScreenReport report(p, kOperationTextBottom);
    while (confirm_operation(c, screen.prompt)) {
        report.start_run();
        LoggedPass logged(p, report, screen.operation);
        screen.run(p, logged);
        log_run(logged);
    }
    close_sub_menu(c);
}

void run_program_screen(Programmer& p, std::string_view title, bool blank_check) {
    Console& c = p.console;
    open_sub_menu(c, title);
    ScreenReport report(p, kOperationTextBottom);
    while (confirm_programming(p)) {
        report.start_run();
        LoggedPass logged(p, report, "program");
        run_program(p, logged, blank_check);
        log_run(logged);
    }
    close_sub_menu(c);
}

}  // namespace

void blank_check_operation(Programmer& p) {
    run_check_screen(p, {"   BLANK CHECK EPROM:", "Ready to check (Y/<CR>)?", "blank",
                         run_blank_check});
}

void verify_operation(Programmer& p) {
    run_check_screen(p, {"   VERIFY with TARGET ZONE  ", "Ready to verify (Y/<CR>)?", "verify",
                         [](Programmer& p, OperationReport& r) { return run_verify(p, r); }});
}

void program_operation(Programmer& p) { run_program_screen(p, "   PROGRAM EPROM  :", false); }

void blank_program_operation(Programmer& p) {
    run_program_screen(p, "   BLANK CHECK,PROGRAM EPROM  :", true);
}

void read_operation(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "   READ  to TARGET ZONE  ");
    ScreenReport report(p, kMasterProgressBottom);
    while (confirm_operation(c, "Ready to read (Y/<CR>)?")) {
        report.start_run();
        LoggedPass logged(p, report, "read");
        run_read(p, logged);
        log_run(logged);
    }
    close_sub_menu(c);
}

void compare_operation(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "   COMPARE with TARGET ZONE  ");
    ScreenReport report(p, kMasterProgressBottom);
    while (confirm_operation(c, "Ready to compare (Y/<CR>)?")) {
        report.start_run();
        LoggedPass logged(p, report, "compare");
        logged.write_at_compare_end();
        const std::uint32_t differences = run_compare(p, logged);
        log_run(logged);
        // After a list of differences the operation goes back to the main menu.
        if (differences != 0) break;
    }
    close_sub_menu(c);
}

}  // namespace control
