#pragma once
// Key 5: shows the I/O base address in use. It is changed only by editing the settings file.

#include "control/core/programmer.h"

namespace control {

void show_io_base(Programmer& p);

}  // namespace control
