#pragma once
// What a device operation tells its front end while it runs and when it ends. The operations
// (power switching, passes, results) exist once; the full-screen program shows their reports in
// the operation window, the command line as a progress bar and result lines.

#include <cstdint>
#include <string>

#include "control/core/socket_results.h"
#include "control/core/target_zone.h"
#include "control/ops/device_pass.h"

namespace control {

// The passes the operations are made of.
enum class Phase { blank_check, program, verify, read, compare };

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
    // The simulated head could not keep what a programming pass left in the chips: the
    // outcome just reported is not what the head holds.
    virtual void head_not_saved(const std::string& problem) { (void)problem; }
};

// Reports nothing: for a pass run on its own.
OperationReport& silent_report();

}  // namespace control
