#pragma once
// The command interpreter of this machine. It knows one command, DIR, and runs it in the
// process: no shell and no program is started, and names are only ever matched, never run.
//
//   DIR [path][name][/W][/P]
//
// The path may be relative or absolute, with / or \ between its parts; the name may hold the
// wildcards * and ?, matched without regard to case. /W lists names only, five to a line; /P
// waits for a key after each screenful, and Esc there ends the listing. As in DOS, a slash followed by a single character and
// then a blank, another slash or the end is a switch ("*.BIN/W"); every other slash is part of
// the path. Names beginning with a dot are listed only when the name asked for begins with one.

#include <string>

#include "platform/services.h"

namespace platform {

class DirInterpreter : public CommandInterpreter {
public:
    // The listing, or the interpreter's own error text, goes to the screen at the cursor and
    // scrolls it. False only when no listing can be produced at all.
    bool run(const std::string& command_line, Screen& screen, Keyboard& keyboard) override;
};

}  // namespace platform
