#pragma once
// The control program run as a command (eprom4 program FILE ...): the card backend, the signal
// path and the start-up of the full-screen program, without the screen.

#include "control/core/model.h"

namespace control {

// The program's entry: a command as the first argument runs it, anything else starts the
// full-screen program. Returns the exit status.
int run_eprom(Model model, int argc, char** argv);

}  // namespace control
