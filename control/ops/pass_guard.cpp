/*
 * Tells the platform's pass watch, when there is one, that a device pass begins and ends, and
 * hands a programming pass's end problem to the report.
 */
#include "control/ops/pass_guard.h"

#include "control/ops/device_pass.h"

namespace control {

PassGuard::PassGuard(Programmer& p, PassKind kind, OperationReport& report)
    : p_(p), kind_(kind), report_(report) {
    platform::DevicePassWatch* watch = p.platform.passes;
    // Without a watch the guard stays closed, so end does nothing.
    if (!watch) return;
    const unsigned working = working_sockets(p);
    platform::DevicePass pass;
    pass.programs = kind == PassKind::Programming;
    pass.operation = pass.programs ? "program" : "read";
    // One bit per working socket from bit 0: three working sockets give 0x07.
    pass.sockets = static_cast<std::uint8_t>((1u << working) - 1u);
    watch->pass_begins(pass);
    open_ = true;
}

void PassGuard::end() {
    if (!open_) return;
    // Cleared before pass_ends, so the destructor after an explicit end calls the watch only once.
    open_ = false;
    const std::string problem = p_.platform.passes->pass_ends();
    // A reading pass changed no chip; only a programming pass's outcome can be belied.
    if (problem.empty() || kind_ != PassKind::Programming) return;
    report_.head_not_saved(problem);
}

}  // namespace control
