#pragma once
// The full-screen program's side of an operation's reports: progress messages, the live
// address while programming, the outcome line and the result columns in the operation window,
// and the compare's full-screen list.

#include "control/core/programmer.h"
#include "control/ops/operation_report.h"

namespace control {

class ScreenReport : public OperationReport {
  public:
    // The first progress message of a run clears the window's rows down to `clear_bottom`;
    // later ones replace only the progress row.
    ScreenReport(Programmer& p, int clear_bottom) : p_(p), clear_bottom_(clear_bottom) {}

    // A new run of the operation starts.
    void start_run() { first_phase_ = true; }

    void phase_started(Phase phase, const ZoneSpan& span) override;
    void byte_reached(std::uint32_t index, std::uint32_t address) override;
    void socket_results(Phase phase, const SocketResults& results, unsigned working) override;
    void long_pulses(std::uint32_t count) override { long_pulses_ = count; }
    void outcome(Phase phase, bool success, const ZoneSpan& span) override;
    void all_not_blank(const ZoneSpan& span) override;
    void read_done(const TargetZone& zone, const ZoneSpan& span) override;
    bool difference(std::uint32_t earlier, std::uint32_t device_address, std::uint8_t device_byte,
                    std::uint32_t buffer_position, std::uint8_t buffer_byte) override;
    void compare_done(std::uint32_t differences, const ZoneSpan& span) override;
    void head_not_saved(const std::string& problem) override;
    void run_log_not_written(const std::string& problem) override;

  private:
    Programmer& p_;
    int clear_bottom_;
    bool first_phase_ = true;
    Phase phase_ = Phase::blank_check;
    std::uint32_t long_pulses_ = 0;  // shown with the next outcome only
    bool listing_ = false;           // the compare's differences fill the screen
    bool head_note_ = false;         // this run told that the head was not saved
};

}  // namespace control
