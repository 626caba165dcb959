#include "control/ops/programming.h"

#include <array>

#include "control/catalogue/sub_menu_window.h"
#include "control/ops/blank_verify.h"
#include "control/ops/device_pass.h"
#include "control/ops/operation_screen.h"
#include "control/ops/pass_guard.h"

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

void show_address(Console& c, std::uint32_t address) {
    print_at(c, kProgressRow, kLiveAddressColumn, "%04hX", address);
}

// The byte cycle of the algorithm, with the live address every 1, 16 or 256 addresses so that
// showing it costs little against the pulses.
void program_byte(Programmer& p, CycleContext& ctx, unsigned working, std::uint32_t address,
                  std::uint8_t byte) {
    switch (ctx.algorithm) {
        case ALGO_NORMAL:
            show_address(p.console, address);
            program_byte_normal(ctx, p.results, working, address, byte);
            break;
        case ALGO_INTL:
            if ((address & 0x0F) == 0) show_address(p.console, address);
            program_byte_intelligent(ctx, p.results, working, address, byte);
            break;
        case ALGO_QUICK:
        case ALGO_NSCMOS:
            if ((address & 0xFF) == 0) show_address(p.console, address);
            program_byte_quick(ctx, p.results, working, address, byte);
            break;
        default:  // INTR has no byte cycle: the pass walks the zone and pulses nothing
            break;
    }
}

// After the programming pass: back to normal Vcc, verify, supplies off and the outcome.
void verify_programmed(Programmer& p) {
    Console& c = p.console;
    show_progress(c, "Verifying now...", kProgressRow);
    vcc_normal(p.card);
    delay_ms(c, kSettleMs);
    const int r = verify_zone(p);
    vcc_off(p.card);
    card_idle(p.card);
    const OutcomeTexts& texts = outcome_texts(p.model);
    show_outcome(c, r == 0 ? texts.ok : texts.error, r == 0, zone_span(p));
    print_at(c, kResultRow, kSubMenuTextColumn, "Result:");
    show_verify_results(c, p.results, working_sockets(p));
}

// Vcc on, raised unless the algorithm is NORMAL, and settled; then the programming pass.
void program_at_programming_vcc(Programmer& p) {
    if (current_algorithm(p.settings) != ALGO_NORMAL) vcc_high(p.card);
    vcc_on(p.card);
    delay_ms(p.console, kSettleMs);
    program_zone(p);
}

constexpr std::string_view kProgramPrompt = "Ready to program (Y/<CR>)?";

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

int program_zone(Programmer& p) {
    CycleContext ctx = cycle_context(p);
    const ZoneSpan span = zone_span(p);
    const unsigned working = working_sockets(p);

    // 400 ms for the programming supply to settle before the first pulse.
    programming_power_on(ctx);
    delay_ms(p.console, kSettleMs);
    clear_failed(p.results, working);
    address_reset(p.card);
    address_seek(p.card, span.device_start);
    for (std::uint32_t k = 0; k < span.count; ++k) {
        program_byte(p, ctx, working, span.device_start + k, p.buffer[span.buffer_start + k]);
        if (all_failed(p.results, working)) break;
        address_next(p.card);
    }
    programming_power_off(ctx);
    delay_ms(p.console, kSettleMs);
    return any_failed(p.results, working) ? 1 : 0;
}

void program_operation(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "   PROGRAM EPROM  :");
    while (confirm_operation(c, kProgramPrompt)) {
        PassGuard pass(p, PassKind::Programming);
        show_progress(c, "Programming now...", kOperationTextBottom);
        program_at_programming_vcc(p);
        verify_programmed(p);
    }
    close_sub_menu(c);
}

void blank_program_operation(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "   BLANK CHECK,PROGRAM EPROM  :");
    while (confirm_operation(c, kProgramPrompt)) {
        PassGuard pass(p, PassKind::Programming);
        show_progress(c, "Blank checking now...", kOperationTextBottom);
        vcc_on(p.card);
        delay_ms(c, kSettleMs);
        const int r = blank_check_zone(p);
        const unsigned working = working_sockets(p);
        print_at(c, kResultRow, kSubMenuTextColumn, "Result:");
        show_blank_results(c, p.results, working);
        // Sockets found not blank are programmed with the others while one socket is blank.
        if (r == 1 && all_failed(p.results, working)) {
            show_outcome(c, outcome_texts(p.model).all_not_blank, false, zone_span(p));
            vcc_off(p.card);
            card_idle(p.card);
            continue;
        }
        show_progress(c, "Programming now...", kProgressRow);
        program_at_programming_vcc(p);
        verify_programmed(p);
    }
    close_sub_menu(c);
}

}  // namespace control
