#pragma once
// Start-up, the main screen, the key dispatch of the menu loop, and quit.

#include <string>

#include "control/core/programmer.h"

namespace control {

// The maker's notice on the second banner line.
inline constexpr std::string_view kMakersNotice = "(C) EPROM software team";

// Start-up after the buffer exists: settings file, derived parameters,
// card ports and rest state, socket configuration.
void start_up(Programmer& p);

void full_redraw(Programmer& p);

// Shows "Select which function ? " on row 24 and reads a key; returns it (upper case).
int read_menu_choice(Programmer& p);

enum class AfterKey { Prompt, FullRedraw, Quit };
// Runs the operation of one key and tells what the loop does next.
AfterKey dispatch_key(Programmer& p, int key);

// The menu loop: full redraw, then one operation per key until Q.
void run_menu_loop(Programmer& p);

// Quit: card at rest, settings written. False when the settings file could not be written.
bool quit(Programmer& p);

}  // namespace control
