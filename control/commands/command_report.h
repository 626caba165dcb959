#pragma once
// The command line's side of an operation's reports: a progress bar while a pass runs, and what
// the result lines and the JSON object are made of when it ends.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "control/commands/progress_bar.h"
#include "control/ops/operation_report.h"

namespace control {

struct Difference {
    std::uint32_t device_address = 0;
    std::uint8_t device_byte = 0;
    std::uint32_t buffer_position = 0;
    std::uint8_t buffer_byte = 0;
};

class CommandReport : public OperationReport {
  public:
    // `progress`: the bar, or nullptr where standard error is no terminal. `list_to`: where each
    // difference of a compare is written as it is found (never while a bar is drawn), or nullptr
    // to keep them.
    CommandReport(ProgressBar* progress, std::FILE* list_to)
        : progress_(progress), list_to_(list_to) {}

    void phase_started(Phase phase, const ZoneSpan& span) override;
    void byte_reached(std::uint32_t index, std::uint32_t address) override;
    void socket_results(Phase phase, const SocketResults& results, unsigned working) override;
    void long_pulses(std::uint32_t count) override { long_pulse_count = count; }
    void outcome(Phase, bool, const ZoneSpan& span) override;
    void all_not_blank(const ZoneSpan& span) override;
    void read_done(const TargetZone& zone, const ZoneSpan& span) override;
    bool difference(std::uint32_t earlier, std::uint32_t device_address, std::uint8_t device_byte,
                    std::uint32_t buffer_position, std::uint8_t buffer_byte) override;
    void compare_done(std::uint32_t differences, const ZoneSpan& span) override;
    void head_not_saved(const std::string& problem) override { head_problem = problem; }
    void reads_compared(unsigned, const std::vector<UnstableByte>& bytes) override {
        unstable = bytes;
    }

    // What the operation reported.
    std::optional<SocketResults> blank;   // the blank check's results
    std::optional<SocketResults> verify;  // the verify pass's results
    unsigned working = 0;
    bool nothing_blank = false;
    std::vector<Difference> differences;  // kept when not listed as found
    std::uint32_t difference_count = 0;
    std::uint16_t checksum = 0;  // of the zone after a read
    std::uint32_t long_pulse_count = 0;  // pulses more than a tenth over their length
    ZoneSpan span;               // of the last pass
    std::string head_problem;    // why the simulated head could not keep the chips; "" if it did
    // After the zone was read several times: the bytes whose reads disagreed.
    std::optional<std::vector<UnstableByte>> unstable;

  private:
    void pass_ended();

    ProgressBar* progress_;
    std::FILE* list_to_;
    std::uint32_t reached_ = 0;
    std::uint32_t address_ = 0;
};

}  // namespace control
