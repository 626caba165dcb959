#pragma once
// Keys 2 and 3: loading a file into the buffer and saving a buffer range to a file, in the
// window beside the main menu. Both go on for another file until carriage return closes them.

#include <cstdint>
#include <string>

#include "control/core/programmer.h"

namespace control {

void load_file(Programmer& p);
void save_file(Programmer& p);

// The load dialog's questions: file name and load address. False when the operator abandoned
// it (an empty answer or escape).
bool ask_load_parameters(Console& c, std::string& name, std::uint32_t& load_address);
// The save dialog's questions: file name, start and end address; an end below the start is
// refused and asked again. False when the operator abandoned it.
bool ask_save_parameters(Console& c, std::string& name, std::uint32_t& start, std::uint32_t& end);

}  // namespace control
