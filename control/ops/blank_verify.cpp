#include "control/ops/blank_verify.h"

#include "control/ops/device_pass.h"
#include "control/ops/pass_guard.h"
#include "control/ops/read_tally.h"

namespace control {

namespace {

constexpr std::uint8_t kBlankByte = 0xFF;

// One read pass over the zone checking every working socket that has not failed yet.
int check_zone(Programmer& p, bool against_blank, OperationReport& report) {
    CycleContext ctx = cycle_context(p);
    const ZoneSpan span = zone_span(p);
    const unsigned working = working_sockets(p);
    clear_failed(p.results, working);

    begin_read_pass(ctx, span.device_start);
    for (std::uint32_t k = 0; k < span.count; ++k) {
        report.byte_reached(k, span.device_start + k);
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

using Pass = int (*)(Programmer&, OperationReport&);

// A pass on its own: Vcc on and settled, the pass, the card at rest, then the outcome and the
// result column.
int run_check(Programmer& p, OperationReport& report, Phase phase, Pass pass) {
    report.phase_started(phase, zone_span(p));
    PassGuard guard(p, PassKind::Reading, report);
    vcc_on(p.card);
    delay_ms(p.console, 200);
    const int r = pass(p, report);
    vcc_off(p.card);
    card_idle(p.card);
    guard.end();
    report.outcome(phase, r == 0, zone_span(p));
    report.socket_results(phase, p.results, working_sockets(p));
    return r;
}

// The verify of a zone read several times. A socket fails at its first byte that some read got
// wrong; one that passes shows the zone's last device address, as after a single pass.
int verify_repeated(Programmer& p, OperationReport& report, unsigned reads) {
    const ZoneSpan span = zone_span(p);
    const unsigned working = working_sockets(p);
    std::vector<unsigned> sockets;
    for (unsigned i = 0; i < working; ++i) sockets.push_back(i);
    PassGuard guard(p, PassKind::Reading, report);
    vcc_on(p.card);
    delay_ms(p.console, 200);
    const ReadTally tally = read_repeatedly(p, sockets, reads, Phase::verify, report);
    vcc_off(p.card);
    card_idle(p.card);
    guard.end();
    clear_failed(p.results, working);
    for (unsigned i = 0; i < working; ++i) {
        SocketResult& r = p.results[i];
        for (std::uint32_t k = 0; k < span.count && !r.failed; ++k) {
            r.last_address = span.device_start + k;
            if (tally.unstable_bits(i, k) != 0 ||
                tally.majority(i, k) != p.buffer[span.buffer_start + k])
                r.failed = 1;
        }
    }
    report.reads_compared(reads, tally.unstable(sockets, span.device_start));
    const int r = any_failed(p.results, working) ? 1 : 0;
    report.outcome(Phase::verify, r == 0, span);
    report.socket_results(Phase::verify, p.results, working);
    return r;
}

}  // namespace

int blank_check_zone(Programmer& p) { return check_zone(p, true, silent_report()); }
int blank_check_zone(Programmer& p, OperationReport& report) { return check_zone(p, true, report); }

int verify_zone(Programmer& p) { return check_zone(p, false, silent_report()); }
int verify_zone(Programmer& p, OperationReport& report) { return check_zone(p, false, report); }

int run_blank_check(Programmer& p, OperationReport& report) {
    return run_check(p, report, Phase::blank_check, blank_check_zone);
}

int run_verify(Programmer& p, OperationReport& report, unsigned reads) {
    if (reads > 1) return verify_repeated(p, report, reads);
    return run_check(p, report, Phase::verify, verify_zone);
}

}  // namespace control
