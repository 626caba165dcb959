#pragma once
// The two framed panels at the top right of the main screen: the configuration (rows 0-4)
// and the target zone against the device addresses (rows 5-9).

#include "control/console/console.h"
#include "control/core/selection.h"
#include "control/core/target_zone.h"

namespace control {

void draw_status_panel(Console& c, const Settings& settings, const SocketSet& sockets,
                       const VppSelect& vpp_select);
void draw_zone_panel(Console& c, const TargetZone& zone);

}  // namespace control
