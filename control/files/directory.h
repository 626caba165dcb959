#pragma once
// Key 1: directory listings through the command interpreter, one DIR command after another,
// until escape.

#include "control/core/programmer.h"

namespace control {

void directory_command(Programmer& p);

}  // namespace control
