/*
 * Collects an operation's reports for the command line and drives the optional progress bar while
 * a pass runs. phase_started resets the counters and starts the bar. byte_reached advances both.
 * Every report that ends a pass first calls pass_ended to finish a bar still drawn, and then keeps
 * the span and results for the result lines and the JSON object.
 */
#include "control/commands/command_report.h"

namespace control {

namespace {

std::string_view operation_name(Phase phase) {
    switch (phase) {
        case Phase::blank_check:
            return "Blank checking";
        case Phase::program:
            return "Programming";
        case Phase::verify:
            return "Verifying";
        case Phase::read:
            return "Reading";
        case Phase::compare:
            return "Comparing";
    }
    return "";
}

}  // namespace

void CommandReport::phase_started(Phase phase, const ZoneSpan& pass_span) {
    // Finishes a bar left drawn by an earlier pass before its counters are reset.
    pass_ended();
    span = pass_span;
    reached_ = 0;
    address_ = pass_span.device_start;
    if (progress_) progress_->start(operation_name(phase), pass_span.count);
}

void CommandReport::byte_reached(std::uint32_t index, std::uint32_t address) {
    // The byte is under way: counted as done, so that a whole pass ends at 100%.
    reached_ = index + 1;
    address_ = address;
    if (progress_) progress_->update(reached_, address);
}

void CommandReport::socket_results(Phase phase, const SocketResults& results, unsigned count) {
    pass_ended();
    working = count;
    (phase == Phase::blank_check ? blank : verify) = results;
}

void CommandReport::outcome(Phase, bool, const ZoneSpan& pass_span) {
    pass_ended();
    span = pass_span;
}

void CommandReport::all_not_blank(const ZoneSpan& pass_span) {
    pass_ended();
    span = pass_span;
    nothing_blank = true;
}

void CommandReport::read_done(const TargetZone& zone, const ZoneSpan& pass_span) {
    pass_ended();
    span = pass_span;
    checksum = zone.checksum;
}

bool CommandReport::difference(std::uint32_t, std::uint32_t device_address,
                               std::uint8_t device_byte, std::uint32_t buffer_position,
                               std::uint8_t buffer_byte) {
    // The count always grows. With a list stream, each difference is printed and flushed as it is
    // found; without one, it is kept in `differences`.
    ++difference_count;
    if (!list_to_) {
        differences.push_back({device_address, device_byte, buffer_position, buffer_byte});
        return true;
    }
    // For example, address 0x1A with buffer byte 0xFF and device byte 0x00 prints "001A: buffer FF
    // device 00".
    std::fprintf(list_to_, "%04X: buffer %02X device %02X\n", device_address, buffer_byte,
                 device_byte);
    std::fflush(list_to_);
    return true;
}

void CommandReport::compare_done(std::uint32_t, const ZoneSpan& pass_span) {
    pass_ended();
    span = pass_span;
}

void CommandReport::pass_ended() {
    // Does nothing unless a bar is being drawn. Otherwise a final update with the last byte
    // reached comes before finish, so the bar shows where the pass stopped.
    if (!progress_ || !progress_->drawing()) return;
    progress_->update(reached_, address_);
    progress_->finish();
}

}  // namespace control
