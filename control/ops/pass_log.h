#pragma once
// What the run log says of one operation, for either front end. A LoggedPass stands between
// the operation and the front end's report: it passes every report on, follows the address
// the pass has reached, keeps the results, and writes the log's line when the operation ends.
// Without a run log it only passes the reports on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "control/core/programmer.h"
#include "control/ops/operation_report.h"

namespace control {

class LoggedPass : public OperationReport {
  public:
    // Before the pass: the log learns what it is about to be. `operation`: "blank", "program",
    // "verify", "read" or "compare"; `file`: the command's FILE ("" where there is none);
    // `reads`: the reads of the zone (read, verify, compare).
    LoggedPass(Programmer& p, OperationReport& front, std::string_view operation,
               std::string file = "", unsigned reads = 1);
    ~LoggedPass() override;  // a pass never finished writes no line
    LoggedPass(const LoggedPass&) = delete;
    LoggedPass& operator=(const LoggedPass&) = delete;

    // The exit status a command would end with for what was reported: 1 when a socket failed
    // or was not blank, the master differs, or reads disagreed; else 0.
    int outcome_status() const;
    // The line is written as the compare ends, with outcome_status(), before the front end
    // waits for the operator over its list of differences.
    void write_at_compare_end() { at_compare_end_ = true; }
    // The operation is over and ends with `exit_status`: its line goes to the log. "" or why the
    // line could not be written, which the front end's report hears of too ("" without a log,
    // and once the line is written).
    std::string finish(int exit_status);

    void phase_started(Phase phase, const ZoneSpan& span) override;
    void byte_reached(std::uint32_t index, std::uint32_t address) override;
    void socket_results(Phase phase, const SocketResults& results, unsigned working) override;
    void long_pulses(std::uint32_t count) override;
    void outcome(Phase phase, bool success, const ZoneSpan& span) override;
    void all_not_blank(const ZoneSpan& span) override;
    void read_done(const TargetZone& zone, const ZoneSpan& span) override;
    bool difference(std::uint32_t earlier, std::uint32_t device_address, std::uint8_t device_byte,
                    std::uint32_t buffer_position, std::uint8_t buffer_byte) override;
    void compare_done(std::uint32_t differences, const ZoneSpan& span) override;
    void head_not_saved(const std::string& problem) override;
    void reads_compared(unsigned reads, const std::vector<UnstableByte>& unstable) override;

  private:
    std::string results() const;
    std::string zone_crc32() const;

    Programmer& p_;
    OperationReport& front_;
    std::string_view operation_;
    std::string file_;
    unsigned reads_;
    bool at_compare_end_ = false;
    platform::RunLog* log_;
    bool finished_ = false;
    std::string crc32_;  // of the zone's data, as JSON (null for a blank check)
    ZoneSpan span_;
    unsigned working_ = 0;
    std::optional<SocketResults> blank_;
    std::optional<SocketResults> verify_;
    std::uint32_t long_pulses_ = 0;
    std::uint32_t differences_ = 0;
    std::uint32_t first_difference_ = 0;
    std::uint32_t unstable_count_ = 0;
    std::uint32_t first_unstable_ = 0;
};

}  // namespace control
