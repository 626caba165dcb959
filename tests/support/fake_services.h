#pragma once
// Test doubles for the DOS services: they record what the program asked of them.

#include <string>
#include <vector>

#include "platform/port_io.h"
#include "platform/services.h"

namespace test_support {

// Ports with nothing behind them: writes are recorded, reads give the floating bus (0xFF).
class RecordingPortIo : public platform::PortIo {
public:
    struct Access {
        std::uint16_t port;
        std::uint8_t value;
        bool write;
    };
    void out(std::uint16_t port, std::uint8_t value) override { accesses.push_back({port, value, true}); }
    std::uint8_t in(std::uint16_t port) override {
        accesses.push_back({port, 0xFF, false});
        return 0xFF;
    }
    void settle(unsigned jumps) override { settle_jumps += jumps; }

    std::vector<Access> accesses;
    unsigned settle_jumps = 0;
};

class RecordingCommandInterpreter : public platform::CommandInterpreter {
public:
    bool run(const std::string& command_line, platform::Screen&, platform::Keyboard&) override {
        commands.push_back(command_line);
        return available;
    }
    std::vector<std::string> commands;
    bool available = true;
};

class RecordingLauncher : public platform::ProgramLauncher {
public:
    bool start(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return available;
    }
    std::vector<std::vector<std::string>> started;
    bool available = true;
};

class RecordingPrinter : public platform::Printer {
public:
    void write(std::string_view bytes) override { printed.append(bytes); }
    std::string printed;
};

}  // namespace test_support
