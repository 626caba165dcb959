#pragma once
// Key Z: the dialog that assigns the target zone.

#include "control/core/programmer.h"

namespace control {

void assign_target_zone(Programmer& p);

}  // namespace control
