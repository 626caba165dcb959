#include "control/ops/programming.h"

#include <array>

#include "control/ops/blank_verify.h"
#include "control/ops/device_pass.h"
#include "control/ops/pass_guard.h"
#include "platform/timed_pass.h"

namespace control {

namespace {

constexpr std::int16_t kSettleMs = 200;
// Overprogramming of INTL: this many further pulses for each pulse the byte needed.
constexpr unsigned kOverprogramFactor = 3;

using FailedCopy = std::array<std::uint16_t, 4>;

// One pulse, then a read of every socket still in the race into `copy`.
// The `failed` flags stay as they were until the byte cycle ends.
void pulse_and_verify(CycleContext& ctx, SocketResults& results, FailedCopy& copy,
                      unsigned working, std::uint32_t address, std::uint8_t byte) {
    program_pulse(ctx, byte);
    for (unsigned i = 0; i < working; ++i) {
        if (results[i].failed) continue;
        const std::uint8_t v = verify_read(ctx, i);
        results[i].last_address = address;
        copy[i] = v != byte ? 1 : 0;
    }
}

FailedCopy failed_flags(const SocketResults& results) {
    FailedCopy copy{};
    for (std::size_t i = 0; i < copy.size(); ++i) copy[i] = results[i].failed;
    return copy;
}

void write_back(SocketResults& results, const FailedCopy& copy, unsigned working) {
    for (unsigned i = 0; i < working; ++i) results[i].failed = copy[i];
}

bool race_verified(const SocketResults& results, const FailedCopy& copy, unsigned working) {
    for (unsigned i = 0; i < working; ++i)
        if (copy[i] != results[i].failed) return false;
    return true;
}

// Verified pulses until every socket in the race reads back the byte, at most 50. Returns the
// count of pulses that failed to verify (50 when the byte never verified everywhere).
std::uint16_t retry_until_verified(CycleContext& ctx, SocketResults& results, FailedCopy& copy,
                                   unsigned working, std::uint32_t address, std::uint8_t byte) {
    std::uint16_t n = 0;
    while (n < kMaxAttempts) {
        pulse_and_verify(ctx, results, copy, working, address, byte);
        if (race_verified(results, copy, working)) break;
        ++n;
    }
    return n;
}

// The byte stays on the bus between the overprogram pulses.
void overprogram(CycleContext& ctx, std::uint8_t byte, unsigned pulses) {
    const bool lift_pin23 = is_ce_high_device(ctx);
    const PulseCycle pulse = pulse_cycle_for(ctx);
    data_bus_output(ctx.card, lift_pin23);
    write_data(ctx.card, byte);
    for (unsigned k = 0; k < pulses; ++k) pulse(ctx);
    data_bus_input(ctx.card, lift_pin23);
}

// The byte cycle of the algorithm.
void program_byte(Programmer& p, CycleContext& ctx, unsigned working, std::uint32_t address,
                  std::uint8_t byte) {
    switch (ctx.algorithm) {
        case ALGO_NORMAL:
            program_byte_normal(ctx, p.results, working, address, byte);
            break;
        case ALGO_INTL:
            program_byte_intelligent(ctx, p.results, working, address, byte);
            break;
        case ALGO_QUICK:
        case ALGO_NSCMOS:
            program_byte_quick(ctx, p.results, working, address, byte);
            break;
        default:  // INTR has no byte cycle: the pass walks the zone and pulses nothing
            break;
    }
}

// After the programming pass: back to normal Vcc, verify, supplies off and the outcome.
void verify_programmed(Programmer& p, OperationReport& report) {
    report.phase_started(Phase::verify, zone_span(p));
    vcc_normal(p.card);
    delay_ms(p.console, kSettleMs);
    const int r = verify_zone(p, report);
    vcc_off(p.card);
    card_idle(p.card);
    report.long_pulses(p.timing.long_pulses);
    report.outcome(Phase::verify, r == 0, zone_span(p));
    report.socket_results(Phase::verify, p.results, working_sockets(p));
}

// Vcc on, raised unless the algorithm is NORMAL, and settled; then the programming pass.
void program_at_programming_vcc(Programmer& p, OperationReport& report) {
    report.phase_started(Phase::program, zone_span(p));
    if (current_algorithm(p.settings) != ALGO_NORMAL) vcc_high(p.card);
    vcc_on(p.card);
    delay_ms(p.console, kSettleMs);
    program_zone(p, report);
}

// The blank check before programming; false when no working socket is blank and the card has
// been put at rest.
bool blank_check_first(Programmer& p, OperationReport& report) {
    report.phase_started(Phase::blank_check, zone_span(p));
    vcc_on(p.card);
    delay_ms(p.console, kSettleMs);
    const int r = blank_check_zone(p, report);
    const unsigned working = working_sockets(p);
    report.socket_results(Phase::blank_check, p.results, working);
    // Sockets found not blank are programmed with the others while one socket is blank.
    if (r == 1 && all_failed(p.results, working)) {
        report.all_not_blank(zone_span(p));
        vcc_off(p.card);
        card_idle(p.card);
        return false;
    }
    return true;
}

}  // namespace

void program_byte_normal(CycleContext& ctx, SocketResults& results, unsigned working,
                         std::uint32_t address, std::uint8_t byte) {
    FailedCopy copy = failed_flags(results);
    pulse_and_verify(ctx, results, copy, working, address, byte);
    write_back(results, copy, working);
}

void program_byte_intelligent(CycleContext& ctx, SocketResults& results, unsigned working,
                              std::uint32_t address, std::uint8_t byte) {
    FailedCopy copy = failed_flags(results);
    const std::uint16_t n = retry_until_verified(ctx, results, copy, working, address, byte);
    if (n < kMaxAttempts) overprogram(ctx, byte, kOverprogramFactor * (n + 1u));
    write_back(results, copy, working);
}

void program_byte_quick(CycleContext& ctx, SocketResults& results, unsigned working,
                        std::uint32_t address, std::uint8_t byte) {
    FailedCopy copy = failed_flags(results);
    const std::uint16_t n = retry_until_verified(ctx, results, copy, working, address, byte);
    if (n < kMaxAttempts) program_pulse(ctx, byte);
    write_back(results, copy, working);
}

int program_zone(Programmer& p) { return program_zone(p, silent_report()); }

int program_zone(Programmer& p, OperationReport& report) {
    CycleContext ctx = cycle_context(p);
    const ZoneSpan span = zone_span(p);
    const unsigned working = working_sockets(p);

    // Locked memory and a real-time priority on the real clock, where granted, until the end.
    platform::TimedPassScope timed_pass(p.timing.clock);
    p.timing.long_pulses = 0;
    // 400 ms for the programming supply to settle before the first pulse.
    programming_power_on(ctx);
    delay_ms(p.console, kSettleMs);
    clear_failed(p.results, working);
    address_reset(p.card);
    address_seek(p.card, span.device_start);
    for (std::uint32_t k = 0; k < span.count; ++k) {
        report.byte_reached(k, span.device_start + k);
        program_byte(p, ctx, working, span.device_start + k, p.buffer[span.buffer_start + k]);
        if (all_failed(p.results, working)) break;
        address_next(p.card);
    }
    programming_power_off(ctx);
    delay_ms(p.console, kSettleMs);
    return any_failed(p.results, working) ? 1 : 0;
}

int run_program(Programmer& p, OperationReport& report, bool blank_check) {
    // From the first supply switched on to the card at rest after the verify.
    PassGuard guard(p, PassKind::Programming, report);
    if (blank_check && !blank_check_first(p, report)) return 1;
    program_at_programming_vcc(p, report);
    verify_programmed(p, report);
    return any_failed(p.results, working_sockets(p)) ? 1 : 0;
}


}  // namespace control
