#include "control/ops/pass_guard.h"

#include <algorithm>

#include "control/catalogue/sub_menu_window.h"
#include "control/ops/device_pass.h"

namespace control {

namespace {

constexpr int kNotSavedRow = 20;  // below the per-socket result lines
constexpr std::size_t kWindowText = 38;

}  // namespace

PassGuard::PassGuard(Programmer& p, PassKind kind) : p_(p), kind_(kind) {
    platform::DevicePassWatch* watch = p.platform.passes;
    if (!watch) return;
    const unsigned working = working_sockets(p);
    platform::DevicePass pass;
    pass.programs = kind == PassKind::Programming;
    pass.operation = pass.programs ? "program" : "read";
    pass.sockets = static_cast<std::uint8_t>((1u << working) - 1u);
    watch->pass_begins(pass);
    open_ = true;
}

void PassGuard::end() {
    if (!open_) return;
    open_ = false;
    const std::string problem = p_.platform.passes->pass_ends();
    // A reading pass changed no chip; only a programming pass's outcome can be belied.
    if (problem.empty() || kind_ != PassKind::Programming) return;
    // The chips in the head are not what the outcome above reported. The reason's last part
    // ("No space left on device") is what fits.
    const std::size_t colon = problem.rfind(": ");
    std::string reason = colon == std::string::npos ? problem : problem.substr(colon + 2);
    reason.resize(std::min(reason.size(), kWindowText));
    Console& c = p_.console;
    print_at(c, kNotSavedRow, kSubMenuTextColumn, "%s", "Simulated head not saved !");
    print_at(c, kNotSavedRow + 1, kSubMenuTextColumn, "%s", reason);
    beep3(c);
}

}  // namespace control
