#include "control/ops/blank_verify.h"

#include "control/catalogue/sub_menu_window.h"
#include "control/ops/device_pass.h"
#include "control/ops/operation_screen.h"
#include "control/ops/pass_guard.h"

namespace control {

namespace {

constexpr std::uint8_t kBlankByte = 0xFF;

// One read pass over the zone checking every working socket that has not failed yet.
int check_zone(Programmer& p, bool against_blank) {
    CycleContext ctx = cycle_context(p);
    const ZoneSpan span = zone_span(p);
    const unsigned working = working_sockets(p);
    clear_failed(p.results, working);

    begin_read_pass(ctx, span.device_start);
    for (std::uint32_t k = 0; k < span.count; ++k) {
        const std::uint8_t expected = against_blank ? kBlankByte : p.buffer[span.buffer_start + k];
        begin_byte_read(ctx);
        for (unsigned i = 0; i < working; ++i) {
            SocketResult& r = p.results[i];
            if (r.failed) continue;
            r.last_address = span.device_start + k;
            if (read_socket(ctx, i) != expected) r.failed = 1;
        }
        end_byte_read(ctx);
        if (all_failed(p.results, working)) break;
        address_next(p.card);
    }
    end_read_pass(ctx);
    return any_failed(p.results, working) ? 1 : 0;
}

using Pass = int (*)(Programmer&);
using ShowResults = void (*)(Console&, const SocketResults&, unsigned);

struct CheckScreen {
    std::string_view title;
    std::string_view prompt;
    std::string_view progress;
    Pass pass;
    std::string_view OutcomeTexts::*failure;
    ShowResults show;
};

void run_check_screen(Programmer& p, const CheckScreen& screen) {
    Console& c = p.console;
    open_sub_menu(c, screen.title);
    while (confirm_operation(c, screen.prompt)) {
        PassGuard pass(p, PassKind::Reading);
        show_progress(c, screen.progress, kOperationTextBottom);
        vcc_on(p.card);
        delay_ms(c, 200);
        const int r = screen.pass(p);
        vcc_off(p.card);
        card_idle(p.card);
        const OutcomeTexts& texts = outcome_texts(p.model);
        show_outcome(c, r == 0 ? texts.ok : texts.*screen.failure, r == 0, zone_span(p));
        print_at(c, kResultRow, kSubMenuTextColumn, "Result:");
        screen.show(c, p.results, working_sockets(p));
    }
    close_sub_menu(c);
}

}  // namespace

int blank_check_zone(Programmer& p) { return check_zone(p, true); }

int verify_zone(Programmer& p) { return check_zone(p, false); }

void blank_check_operation(Programmer& p) {
    run_check_screen(p, {"   BLANK CHECK EPROM:", "Ready to check (Y/<CR>)?", "Blank checking now...",
                         blank_check_zone, &OutcomeTexts::blank_error, show_blank_results});
}

void verify_operation(Programmer& p) {
    run_check_screen(p, {"   VERIFY with TARGET ZONE  ", "Ready to verify (Y/<CR>)?", "Verifying now...",
                         verify_zone, &OutcomeTexts::error, show_verify_results});
}

}  // namespace control
