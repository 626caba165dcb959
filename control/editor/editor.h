#pragma once
// The buffer editor (key 4): a line-oriented monitor over the buffer with the prompt "==".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/console/console.h"
#include "control/core/programmer.h"

namespace control {

// Longest argument a command takes; a longer one is refused with "Syntax error.".
inline constexpr std::size_t kMaxArgumentLength = 15;
inline constexpr std::uint16_t kCommandLineSize = 128;

// The three arguments of a command line, as typed (an empty argument is an empty text).
using EditorArguments = std::array<std::string, 3>;

// Separators are blank, comma and period; blanks and tabs after a separator are skipped, so
// "100 , 200" gives "100", "" and "200". Text after the third argument is ignored.
EditorArguments split_arguments(std::string_view text);

void show_editor_help(Console& c, const Buffer& buffer);

// What lives from one command to the next while the editor runs.
struct EditorSession {
    std::uint32_t dump_next = 0;  // where a D without arguments goes on
};

// Runs one command line (its first character is the command). False after Q.
bool run_editor_command(Programmer& p, EditorSession& session, std::string_view line);

// Help, then commands at the prompt until Q, which renews the target zone's checksum.
void editor(Programmer& p);

}  // namespace control
