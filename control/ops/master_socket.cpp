/*
 * Runs the operations that read only the master socket: a read of the zone into the buffer, a
 * compare of the zone against the buffer, and a hex dump of a line-aligned range. Each brackets
 * its pass in a PassGuard, powers the card up and lets Vcc settle, walks addresses with
 * address_next between begin_read_pass and end_read_pass, then powers down before ending the
 * guard. With several reads, read_repeatedly gathers a tally and each byte's majority stands in
 * for a single read.
 */
#include "control/ops/master_socket.h"

#include <array>

#include "control/catalogue/device_catalogue.h"
#include "control/catalogue/panels.h"
#include "control/catalogue/sub_menu_window.h"
#include "control/ops/device_pass.h"
#include "control/ops/pass_guard.h"
#include "control/ops/read_tally.h"

namespace control {

namespace {

constexpr std::int16_t kSettleMs = 200;
constexpr std::int16_t kReadingPauseMs = 1000;  // before a full-screen listing scrolls away
constexpr int kDumpBytesPerLine = 16;

// The master socket's byte at the current address, inside the family-1 byte bracket.
std::uint8_t read_master(Programmer& p, CycleContext& ctx) {
    // Each master byte is taken inside its own byte bracket; the callers advance the address
    // afterwards.
    begin_byte_read(ctx);
    const std::uint8_t byte = read_socket(ctx, p.sockets.master);
    end_byte_read(ctx);
    return byte;
}

void power_up(Programmer& p) {
    vcc_on(p.card);
    delay_ms(p.console, kSettleMs);
}

void power_down(Programmer& p) {
    // Vcc goes off before the card is set idle, and every caller here does both before its pass
    // guard ends.
    vcc_off(p.card);
    card_idle(p.card);
}

bool printable(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

// The dump's lines: addresses equal to the zone's buffer addresses, widened to whole lines of
// 16, with the signed arithmetic of the original (an end below the first line still shows one
// line when it is less than 16 below), and no further than the device's last address.
struct DumpRange {
    std::uint32_t first = 0;
    std::int32_t lines = 0;
    bool cut = false;
    std::uint32_t device_last = 0;
};

// Example: zone 0x23..0x47 starts its lines at 0x20 and takes (0x47 - 0x20) / 16 + 1 = 3 lines; on
// a 0x40-byte device only (0x40 - 0x20) / 16 = 2 fit, so lines becomes 2 and cut is set.
DumpRange dump_range(const Programmer& p) {
    DumpRange range;
    const auto start = static_cast<std::int32_t>(p.zone.buffer_start);
    const auto end = static_cast<std::int32_t>(p.zone.buffer_end);
    const std::int32_t first = start / kDumpBytesPerLine * kDumpBytesPerLine;
    range.first = static_cast<std::uint32_t>(first);
    range.lines = (end - first) / kDumpBytesPerLine + 1;
    const std::uint32_t size = current_type(p.settings).size;
    range.device_last = size - 1;
    // A first line at or past the device's size leaves no room at all.
    const std::int64_t room = first >= 0 && static_cast<std::uint32_t>(first) < size
                                  ? (size - static_cast<std::uint32_t>(first)) / kDumpBytesPerLine
                                  : 0;
    if (range.lines > room) {
        range.lines = static_cast<std::int32_t>(room);
        range.cut = true;
    }
    return range;
}

}  // namespace

void read_zone(Programmer& p) { read_zone(p, silent_report()); }

void read_zone(Programmer& p, OperationReport& report) {
    CycleContext ctx = cycle_context(p);
    const ZoneSpan span = zone_span(p);
    begin_read_pass(ctx, span.device_start);
    for (std::uint32_t k = 0; k < span.count; ++k) {
        report.byte_reached(k, span.device_start + k);
        // The buffer position and the device address advance together, k bytes from their starts.
        p.buffer[span.buffer_start + k] = read_master(p, ctx);
        address_next(p.card);
    }
    end_read_pass(ctx);
}

void run_read(Programmer& p, OperationReport& report, unsigned reads) {
    const ZoneSpan span = zone_span(p);
    // Only the single read announces its phase here; the repeated read hands Phase::read to
    // read_repeatedly instead.
    if (reads <= 1) report.phase_started(Phase::read, span);
    PassGuard guard(p, PassKind::Reading, report);
    power_up(p);
    if (reads <= 1) {
        read_zone(p, report);
        power_down(p);
        guard.end();
    } else {
        const std::vector<unsigned> master{p.sockets.master};
        const ReadTally tally = read_repeatedly(p, master, reads, Phase::read, report);
        power_down(p);
        guard.end();
        // The tally was taken of the master alone, so its majority byte at each index becomes the
        // buffer's byte.
        for (std::uint32_t k = 0; k < span.count; ++k)
            p.buffer[span.buffer_start + k] = tally.majority(0, k);
        report.reads_compared(reads, tally.unstable(master, span.device_start));
    }
    // Both paths renew the zone's checksum from the buffer just filled, before read_done tells the
    // front end.
    compute_zone_checksum(p.zone, p.buffer);
    report.read_done(p.zone, span);
}

namespace {

// The compare of a zone read several times: the differences of each byte as most reads read
// it, after the bytes whose reads disagreed.
std::uint32_t compare_repeated(Programmer& p, OperationReport& report, unsigned reads) {
    const ZoneSpan span = zone_span(p);
    PassGuard guard(p, PassKind::Reading, report);
    power_up(p);
    const std::vector<unsigned> master{p.sockets.master};
    const ReadTally tally = read_repeatedly(p, master, reads, Phase::compare, report);
    power_down(p);
    guard.end();
    // The unstable bytes are reported before any difference, and the differences are judged on the
    // majority bytes.
    report.reads_compared(reads, tally.unstable(master, span.device_start));
    std::uint32_t differences = 0;
    for (std::uint32_t k = 0; k < span.count; ++k) {
        const std::uint32_t position = span.buffer_start + k;
        const std::uint8_t got = tally.majority(0, k);
        if (got == p.buffer[position]) continue;
        // difference hears the count before this one; the count still includes this difference
        // when the report stops the loop.
        const bool go_on = report.difference(differences, span.device_start + k, got, position,
                                             p.buffer[position]);
        ++differences;
        if (!go_on) break;
    }
    report.compare_done(differences, span);
    return differences;
}

}  // namespace

std::uint32_t run_compare(Programmer& p, OperationReport& report, unsigned reads) {
    if (reads > 1) return compare_repeated(p, report, reads);
    const ZoneSpan span = zone_span(p);
    report.phase_started(Phase::compare, span);
    PassGuard guard(p, PassKind::Reading, report);
    power_up(p);
    CycleContext ctx = cycle_context(p);
    // 32 bits: a 16-bit count of 65,536 differences would wrap to none and report "Ok".
    std::uint32_t differences = 0;
    begin_read_pass(ctx, span.device_start);
    for (std::uint32_t k = 0; k < span.count; ++k) {
        report.byte_reached(k, span.device_start + k);
        const std::uint32_t position = span.buffer_start + k;
        const std::uint8_t expected = p.buffer[position];
        const std::uint8_t got = read_master(p, ctx);
        if (got != expected) {
            const bool go_on =
                report.difference(differences, span.device_start + k, got, position, expected);
            ++differences;
            // Breaking here skips address_next, but the pass is still closed and the card powered
            // down below.
            if (!go_on) break;
        }
        address_next(p.card);
    }
    end_read_pass(ctx);
    power_down(p);
    guard.end();
    report.compare_done(differences, span);
    return differences;
}

void display_operation(Programmer& p) {
    Console& c = p.console;
    clear_screen(c);
    print(c, "Displaying the contents of MASTER\n");
    print(c, "Press <ESC> to terminate displaying");
    print(c, "\n");
    operator_pause(c, kReadingPauseMs);
    const DumpRange range = dump_range(p);

    CycleContext ctx = cycle_context(p);
    // Nothing is told to a report here; the dump prints straight to the console.
    PassGuard pass(p, PassKind::Reading, silent_report());
    power_up(p);
    begin_read_pass(ctx, range.first);
    std::uint32_t address = range.first;
    for (std::int32_t line = 0; line < range.lines; ++line) {
        print(c, "\n%04lX  ", address);
        std::array<std::uint8_t, kDumpBytesPerLine> bytes{};
        for (int k = 0; k < kDumpBytesPerLine; ++k) {
            bytes[k] = read_master(p, ctx);
            print(c, "%02hX ", bytes[k]);
            // After the eighth byte a separator splits the line into two halves of eight.
            if (k == 7) print(c, "--");
            address_next(p.card);
        }
        // Bytes outside 0x20..0x7E show as a dot in the text column.
        for (std::uint8_t byte : bytes) put_char(c, printable(byte) ? byte : '.');
        address += kDumpBytesPerLine;
        // Escape is checked only after a whole line, so the dump always stops on a 16-byte
        // boundary.
        if (escape_pressed(c)) break;
    }
    end_read_pass(ctx);
    power_down(p);
    pass.end();
    // The cut note comes after the card is at rest and names the device's last address.
    if (range.cut) {
        print(c, "\n");
        print(c, kZoneCutNote, range.device_last);
    }
    print(c, "\n");
    print(c, "Press any key to continue");
    wait_any_key(c);
}

}  // namespace control
