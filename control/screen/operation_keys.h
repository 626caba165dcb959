#pragma once
// The full-screen program's device operations: each opens the operation window, asks for
// confirmation and runs the shared operation with the screen's report until the operator is done.

#include "control/core/programmer.h"

namespace control {

void blank_check_operation(Programmer& p);    // key B
void verify_operation(Programmer& p);         // key V
void program_operation(Programmer& p);        // key P
void blank_program_operation(Programmer& p);  // key A
void read_operation(Programmer& p);           // key R
void compare_operation(Programmer& p);        // key C; the main menu redraws afterwards

}  // namespace control
