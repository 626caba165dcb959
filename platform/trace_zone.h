#pragma once
// The stretch of device addresses a signal trace is limited to (EPROM_TRACE_ZONE): changes are
// written only while the address counter stands inside it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vcd_writer.h"

namespace platform {

struct TraceZone {
    std::uint32_t first = 0;
    std::uint32_t last = 0;  // inclusive

    bool contains(std::uint32_t address) const { return address >= first && address <= last; }
};

// "START-END" in hexadecimal (e.g. "0100-01FF"), START no greater than END, both at most FFFF.
// nullopt and `error` otherwise.
std::optional<TraceZone> parse_trace_zone(std::string_view text, std::string& error);

// Follows the address counter for a trace: pauses the writer when the counter leaves the zone
// and resumes it (bringing every signal up to date) when it comes back. With a zone, the
// `in_zone` wire declared by declare() shows where the file has gaps.
class ZoneGate {
  public:
    explicit ZoneGate(std::optional<TraceZone> zone) : zone_(zone) {}

    // Declares `in_zone` in the current scope when there is a zone.
    void declare(VcdWriter& vcd);
    // `address`: the counter now, or nothing while it is unknown (outside any zone).
    void follow(VcdWriter& vcd, std::optional<std::uint32_t> address);

  private:
    std::optional<TraceZone> zone_;
    VcdWriter::Signal in_zone_ = 0;
};

}  // namespace platform
