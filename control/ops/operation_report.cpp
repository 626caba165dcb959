/*
 * Supplies a report that ignores every message, shared by all passes run without a front end.
 */
#include "control/ops/operation_report.h"

namespace control {

namespace {

class SilentReport : public OperationReport {
  public:
    void phase_started(Phase, const ZoneSpan&) override {}
    void byte_reached(std::uint32_t, std::uint32_t) override {}
    void socket_results(Phase, const SocketResults&, unsigned) override {}
    void outcome(Phase, bool, const ZoneSpan&) override {}
    void all_not_blank(const ZoneSpan&) override {}
    void read_done(const TargetZone&, const ZoneSpan&) override {}
    bool difference(std::uint32_t, std::uint32_t, std::uint8_t, std::uint32_t,
                    std::uint8_t) override {
        // Always true, so a silent compare never stops early and counts every difference.
        return true;
    }
    void compare_done(std::uint32_t, const ZoneSpan&) override {}
};

}  // namespace

OperationReport& silent_report() {
    // A single function-local instance, built on first use and returned to every caller.
    static SilentReport report;
    return report;
}

}  // namespace control
