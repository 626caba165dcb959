#pragma once
// Key 6: the loaded-file list on the whole screen, oldest load first.

#include "control/core/programmer.h"

namespace control {

void show_loaded_files(Programmer& p);

}  // namespace control
