#pragma once
// What a device operation tells its front end while it runs and when it ends. The operations
// (power switching, passes, results) exist once; the full-screen program shows their reports in
// the operation window, the command line as a progress bar and result lines.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "control/core/socket_results.h"
#include "control/core/target_zone.h"
#include "control/ops/device_pass.h"

namespace control {

// The passes the operations are made of.
enum class Phase { blank_check, program, verify, read, compare };

// A byte whose repeated reads disagreed: the bits that changed, and for each bit (0 to 7) how
// many of the reads read it as 1.
struct UnstableByte {
    unsigned socket = 0;  // from 0
    std::uint32_t device_address = 0;
    std::uint8_t bits = 0;
    std::array<std::uint8_t, 8> ones{};

    bool operator==(const UnstableByte&) const = default;
};

class OperationReport {
  public:
    virtual ~OperationReport() = default;

    // A pass over `span` begins.
    virtual void phase_started(Phase phase, const ZoneSpan& span) = 0;
    // The running pass takes byte `index` of its span next, at device address `address`.
    virtual void byte_reached(std::uint32_t index, std::uint32_t address) = 0;
    // The per-socket results of a blank check or verify pass.
    virtual void socket_results(Phase phase, const SocketResults& results, unsigned working) = 0;
    // Before the outcome of a programming run: the pulses that ran more than a tenth over their
    // length (a real clock preempted during the pass).
    virtual void long_pulses(std::uint32_t count) { (void)count; }
    // Whether every working socket passed the blank check or verify pass.
    virtual void outcome(Phase phase, bool success, const ZoneSpan& span) = 0;
    // The blank check before programming found no working socket blank: nothing is programmed.
    virtual void all_not_blank(const ZoneSpan& span) = 0;
    // The master socket has been read into the zone, whose checksum is renewed.
    virtual void read_done(const TargetZone& zone, const ZoneSpan& span) = 0;
    // The master socket differs from the zone; `earlier` differences came before this one.
    // False stops the compare.
    virtual bool difference(std::uint32_t earlier, std::uint32_t device_address,
                            std::uint8_t device_byte, std::uint32_t buffer_position,
                            std::uint8_t buffer_byte) = 0;
    virtual void compare_done(std::uint32_t differences, const ZoneSpan& span) = 0;
    // A read, verify or compare that read the zone `reads` times, before its results: every
    // byte whose reads disagreed, socket by socket in address order (none: all reads agreed).
    virtual void reads_compared(unsigned reads, const std::vector<UnstableByte>& unstable) {
        (void)reads;
        (void)unstable;
    }
    // The simulated head could not keep what a programming pass left in the chips: the
    // outcome just reported is not what the head holds.
    virtual void head_not_saved(const std::string& problem) { (void)problem; }
    // The run log could not take the operation's line.
    virtual void run_log_not_written(const std::string& problem) { (void)problem; }
};

// Reports nothing: for a pass run on its own.
OperationReport& silent_report();

}  // namespace control
