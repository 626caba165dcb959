#pragma once
// The one-key configuration menus of the main menu's keys M, T, S, W and G. Each opens in the
// window beside the main menu, takes any number of choices, shows each at once in the status
// panel and on the card, and closes on carriage return, line feed or escape.

#include "control/core/programmer.h"
#include "control/core/selection.h"

namespace control {

void select_prefix(Programmer& p);         // M: device family
void select_type(Programmer& p);           // T: type of the current family
void select_algorithm(Programmer& p);      // S: algorithm of the current family
void select_socket_count(Programmer& p);   // W: working sockets (four-socket model only)
void select_master_socket(Programmer& p);  // G: master socket (four-socket model only)

// The type rows of a family, two columns when they do not fit in one.
void list_types(Console& c, Prefix family);

}  // namespace control
