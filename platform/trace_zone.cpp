/*
 * Turns the EPROM_TRACE_ZONE text into a TraceZone and gates a VCD writer by it. ZoneGate::declare
 * adds the `in_zone` wire while signals are still being declared. follow, given each new counter
 * value, resumes the writer and raises `in_zone` inside the zone, or lowers it and pauses the
 * writer outside. Without a zone both calls do nothing.
 */
#include "platform/trace_zone.h"

#include <charconv>

namespace platform {

namespace {

bool parse_hex(std::string_view text, std::uint32_t& value) {
    // Bare "0x" keeps its prefix and then fails on the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 8) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<TraceZone> parse_trace_zone(std::string_view text, std::string& error) {
    const std::size_t dash = text.find('-');
    TraceZone zone;
    if (dash == std::string_view::npos || !parse_hex(text.substr(0, dash), zone.first) ||
        !parse_hex(text.substr(dash + 1), zone.last) || zone.first > zone.last ||
        zone.last > 0xFFFF) {
        error = "EPROM_TRACE_ZONE must be START-END, two hexadecimal device addresses up to FFFF "
                "(e.g. 0100-01FF), not '" + std::string(text) + "'";
        return std::nullopt;
    }
    return zone;
}

void ZoneGate::declare(VcdWriter& vcd) {
    if (zone_) in_zone_ = vcd.wire("in_zone");
}

void ZoneGate::follow(VcdWriter& vcd, std::optional<std::uint32_t> address) {
    if (!zone_) return;
    const bool inside = address && zone_->contains(*address);
    if (inside) {
        vcd.resume();
        vcd.set(in_zone_, 1);
    } else if (!vcd.paused()) {
        // Lowered before pausing, so the drop is still written; once paused, further outside
        // addresses change nothing.
        vcd.set(in_zone_, 0);
        vcd.pause();
    }
}

}  // namespace platform
