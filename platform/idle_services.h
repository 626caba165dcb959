#pragma once
// Services for a run without an operator at the screen (the command line, the benchmarks): no
// key is ever waiting, nothing is started or printed, no terminal is lent.

#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/services.h"

namespace platform {

class IdleKeyboard : public Keyboard {
  public:
    int read_key() override { return key::kEscape; }
    bool key_waiting() override { return false; }
};

class IdleInterpreter : public CommandInterpreter {
  public:
    bool run(const std::string&, Screen&, Keyboard&) override { return false; }
};

class IdleLauncher : public ProgramLauncher {
  public:
    bool start(const std::vector<std::string>&) override { return false; }
};

class IdlePrinter : public Printer {
  public:
    void write(std::string_view) override {}
};

class IdleTerminal : public TerminalHandover {
  public:
    void release() override {}
    void reclaim() override {}
};

}  // namespace platform
