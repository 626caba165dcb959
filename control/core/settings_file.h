#pragma once
// The settings file: four hexadecimal lines (I/O base, family, and that family's type and
// algorithm), read at start-up and written at quit.

#include <string>

#include "control/core/selection.h"

namespace control {

// Reads what the file holds into `settings`. A value that cannot be read (file missing or
// short, text that is not a hexadecimal number of at most 16 bits) stops the reading; every
// setting not read keeps its value. Out-of-range values are ignored one by one. Returns "",
// or, when the name is a symbolic link or something other than a file (a FIFO, a device),
// which is not read, what it is: "eprom4.dat is a FIFO, not a file".
std::string read_settings_file(const std::string& path, Settings& settings);
// Applies the text of a settings file, as read_settings_file does.
void apply_settings_text(const std::string& text, Settings& settings);

// Writes the four lines into a new file that then replaces the old one; false (errno set) when
// that cannot be done.
bool write_settings_file(const std::string& path, const Settings& settings);

}  // namespace control
