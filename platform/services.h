#pragma once
// The DOS services beyond screen, keyboard, clock and ports that the control program calls on:
// the command interpreter (DIR), starting a program, and the printer.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Screen;
class Keyboard;

// Runs one command line (for example "DIR *.BIN /W"); its output goes to the screen at the
// cursor. Returns false when the interpreter cannot be started at all.
class CommandInterpreter {
public:
    virtual ~CommandInterpreter() = default;
    virtual bool run(const std::string& command_line, Screen& screen, Keyboard& keyboard) = 0;
};

// Starts a program by name with its argument list (argv[0] is the name) and waits for its end.
// Returns false when it cannot be started.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual bool start(const std::vector<std::string>& argv) = 0;
};

// The printer device: a byte stream.
class Printer {
public:
    virtual ~Printer() = default;
    virtual void write(std::string_view bytes) = 0;
    // The listing is complete: a spooler prints it now. False when the printer did not take
    // all of it.
    virtual bool end_job() { return true; }
};

// Lends the terminal to a started program and takes it back (the screen is drawn again).
class TerminalHandover {
public:
    virtual ~TerminalHandover() = default;
    virtual void release() = 0;
    // The started program has ended: what it left on the terminal stays there, under a line
    // that says so, until a key is pressed. Called between release() and reclaim().
    virtual void hold_program_output() {}
    virtual void reclaim() = 0;
};

}  // namespace platform
