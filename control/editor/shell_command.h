#pragma once
// The editor's "." command: start a named program with arguments and wait for it.

#include <string>
#include <string_view>
#include <vector>

#include "control/console/console.h"
#include "platform/services.h"

namespace control {

inline constexpr std::size_t kMaxShellWords = 15;
inline constexpr std::size_t kMaxShellLine = 126;

// The words of `text`, separated by blanks, tabs and commas; at most 15, the rest ignored.
std::vector<std::string> split_words(std::string_view text);

// Starts the program named by the first word with all the words as its argument list.
void shell_command(Console& c, platform::ProgramLauncher& launcher, std::string_view text);

}  // namespace control
