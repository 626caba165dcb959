#include "control/screen/operation_keys.h"

#include <string_view>

#include "control/catalogue/sub_menu_window.h"
#include "control/ops/blank_verify.h"
#include "control/ops/master_socket.h"
#include "control/ops/programming.h"
#include "control/screen/operation_screen.h"
#include "control/screen/screen_report.h"

namespace control {

namespace {

constexpr std::string_view kProgramPrompt = "Ready to program (Y/<CR>)?";
// The read and the compare keep the rows below their progress free for the list's heading.
constexpr int kMasterProgressBottom = 16;

struct CheckScreen {
    std::string_view title;
    std::string_view prompt;
    int (*run)(Programmer&, OperationReport&);
};

void run_check_screen(Programmer& p, const CheckScreen& screen) {
    Console& c = p.console;
    open_sub_menu(c, screen.title);
    ScreenReport report(p, kOperationTextBottom);
    while (confirm_operation(c, screen.prompt)) {
        report.start_run();
        screen.run(p, report);
    }
    close_sub_menu(c);
}

}  // namespace

void blank_check_operation(Programmer& p) {
    run_check_screen(p, {"   BLANK CHECK EPROM:", "Ready to check (Y/<CR>)?", run_blank_check});
}

void verify_operation(Programmer& p) {
    run_check_screen(p, {"   VERIFY with TARGET ZONE  ", "Ready to verify (Y/<CR>)?", run_verify});
}

void program_operation(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "   PROGRAM EPROM  :");
    ScreenReport report(p, kOperationTextBottom);
    while (confirm_operation(c, kProgramPrompt)) {
        report.start_run();
        run_program(p, report, false);
    }
    close_sub_menu(c);
}

void blank_program_operation(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "   BLANK CHECK,PROGRAM EPROM  :");
    ScreenReport report(p, kOperationTextBottom);
    while (confirm_operation(c, kProgramPrompt)) {
        report.start_run();
        run_program(p, report, true);
    }
    close_sub_menu(c);
}

void read_operation(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "   READ  to TARGET ZONE  ");
    ScreenReport report(p, kMasterProgressBottom);
    while (confirm_operation(c, "Ready to read (Y/<CR>)?")) {
        report.start_run();
        run_read(p, report);
    }
    close_sub_menu(c);
}

void compare_operation(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "   COMPARE with TARGET ZONE  ");
    ScreenReport report(p, kMasterProgressBottom);
    while (confirm_operation(c, "Ready to compare (Y/<CR>)?")) {
        report.start_run();
        // After a list of differences the operation goes back to the main menu.
        if (run_compare(p, report) != 0) break;
    }
    close_sub_menu(c);
}

}  // namespace control
