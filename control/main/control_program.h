#pragma once

#include "control/core/model.h"

namespace control {

// The whole control program of one model: environment, card, terminal, menu loop, quit.
int run_control_program(Model model, int argc, char** argv);

}  // namespace control
